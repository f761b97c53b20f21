/*
 * Reads an XMP packet into an element tree, changes properties in it and writes it out again. The
 * constructor leaves the editor with an RDF element inside the tree, taken from the packet or
 * freshly made, and remove and set work on the Description elements directly below it. set begins
 * with remove, so writing a property twice does not double it. The caller sees the changes when
 * packet serialises the tree with its namespace prefixes.
 */
#include "infra/pdf_rewrite/xmp_editor.hpp"

#include <map>

#include "core/errors.hpp"
#include "core/keywords.hpp"
#include "infra/xml/xml_tree.hpp"

namespace skarvelin {

namespace {

const std::string RDF = "http://www.w3.org/1999/02/22-rdf-syntax-ns#";
const std::string X = "adobe:ns:meta/";

const std::map<std::string, std::string>& standard_prefixes() {
    static const std::map<std::string, std::string> prefixes = {
        {RDF, "rdf"},
        {X, "x"},
        {"http://purl.org/dc/elements/1.1/", "dc"},
        {"http://ns.adobe.com/pdf/1.3/", "pdf"},
        {"http://ns.adobe.com/xap/1.0/", "xmp"},
        {"http://ns.adobe.com/xap/1.0/mm/", "xmpMM"},
        {"http://ns.adobe.com/xap/1.0/rights/", "xmpRights"},
        {"http://ns.adobe.com/photoshop/1.0/", "photoshop"},
        {"http://ns.adobe.com/pdfx/1.3/", "pdfx"},
    };
    return prefixes;
}

// Depth first, the element itself included, so an RDF root without an xmpmeta around it is found
// too.
xml::Element* find_rdf(xml::Element* e) {
    if (e->name == xml::QName{RDF, "RDF"}) return e;
    for (auto& c : e->children)
        if (auto* found = find_rdf(c.get())) return found;
    return nullptr;
}

}  // namespace

struct XmpEditor::Impl {
    xml::Document doc;
    // Points into the tree doc owns, so it must be set again whenever the root is replaced.
    xml::Element* rdf = nullptr;
};

XmpEditor::XmpEditor(const std::string& packet) : impl_(std::make_unique<Impl>()) {
    if (!packet.empty()) {
        try {
            impl_->doc = xml::parse(packet);
        } catch (const xml::XmlError& e) {
            throw ProtectedOrCorruptError(std::string("XMP inválido no PDF: ") + e.what(), std::current_exception());
        }
        impl_->rdf = find_rdf(impl_->doc.root.get());
    }
    // A parsed packet without RDF loses its old tree here, as the new root replaces it.
    if (!impl_->rdf) {
        // No packet, or no RDF inside: start a fresh one.
        impl_->doc.root = std::make_unique<xml::Element>();
        impl_->doc.root->name = {X, "xmpmeta"};
        impl_->doc.root->text = "\n";
        impl_->rdf = impl_->doc.root->append({RDF, "RDF"});
        impl_->rdf->tail = "\n";
    }
}

XmpEditor::~XmpEditor() = default;

void XmpEditor::remove(const XmpProperty& p) {
    xml::QName name{p.ns, p.local};
    // A packet may spread its properties over several Descriptions, or repeat one, so the search
    // does not stop at the first.
    for (auto& description : impl_->rdf->children) {
        if (!(description->name == xml::QName{RDF, "Description"})) continue;
        auto& attrs = description->attributes;
        std::erase_if(attrs, [&](const xml::Attribute& a) { return a.name == name; });
        description->remove_children_if([&](const xml::Element& e) { return e.name == name; });
    }
}

void XmpEditor::set(const XmpProperty& p, const std::string& value) {
    remove(p);
    xml::Element* description = nullptr;
    for (auto& child : impl_->rdf->children)
        if (child->name == xml::QName{RDF, "Description"}) {
            description = child.get();
            break;
        }
    if (!description) {
        description = impl_->rdf->append({RDF, "Description"});
        description->attributes.push_back({{RDF, "about"}, ""});
        description->tail = "\n";
    }
    xml::Element* property = description->append({p.ns, p.local});
    switch (p.form) {
        case XmpForm::SimpleText:
            property->text = value;
            break;
        case XmpForm::OrderedArray:
            property->append({RDF, "Seq"})->append({RDF, "li"})->text = value;
            break;
        case XmpForm::KeywordBag: {
            xml::Element* bag = property->append({RDF, "Bag"});
            // A value that yields no items still leaves the property with an empty Bag.
            for (const auto& item : keyword_items(value)) bag->append({RDF, "li"})->text = item;
            break;
        }
        case XmpForm::LanguageAlternative: {
            xml::Element* li = property->append({RDF, "Alt"})->append({RDF, "li"});
            // Only the default entry is written; other languages' entries went with the old
            // property.
            li->attributes.push_back({{xml::XML_NS, "lang"}, "x-default"});
            li->text = value;
            break;
        }
    }
}

std::string XmpEditor::packet() const {
    // The packet's own prefixes are kept where they clash with no standard one.
    std::map<std::string, std::string> prefixes = standard_prefixes();
    // A prefix is added when neither its namespace nor the prefix is in the map yet. A packet
    // binding "dc" to some other namespace loses that binding, since "dc" is taken.
    for (const auto& [ns, prefix] : impl_->doc.declared_prefixes) {
        bool taken = false;
        for (const auto& [other_ns, other_prefix] : prefixes) taken = taken || other_prefix == prefix;
        if (!prefixes.count(ns) && !taken && prefix != "xml") prefixes.emplace(ns, prefix);
    }
    // The packet's wrapper is written anew rather than copied from the one read; end="w" marks it
    // as writable.
    return "<?xpacket begin=\"\xEF\xBB\xBF\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?>\n" +
           xml::serialize(*impl_->doc.root, prefixes, false) + "\n<?xpacket end=\"w\"?>";
}

}  // namespace skarvelin
