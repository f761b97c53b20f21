/*
 * Finds, and on request removes, what an Office package says about people, machines and places
 * outside its document properties. PartRules holds the element rules for both jobs: inspect runs
 * it with a predicate that refuses every key and throws the patched bytes away, while clean runs
 * it with the keys to remove and stores the result. Values gather in a Findings by raw tag, and
 * the registry turns a tag into the key that decides on its removal. Cleaning has a fixed order:
 * whole parts go first with the references to them, then elements are edited, then relationships,
 * then pictures. Comment authors in spreadsheets are element texts, so they need a pass of their
 * own over the part's tree.
 */
#include "infra/ooxml/ooxml_deep.hpp"

#include <algorithm>
#include <functional>
#include <map>

#include "core/errors.hpp"
#include "core/regex.hpp"
#include "core/registry.hpp"
#include "core/text.hpp"
#include "core/value_risk.hpp"
#include "infra/images/picture_metadata.hpp"
#include "infra/ooxml/ooxml_adapter.hpp"
#include "infra/ooxml/package_reader.hpp"
#include "infra/packages/kept_content.hpp"
#include "infra/packages/package_files.hpp"
#include "infra/packages/package_texts.hpp"
#include "infra/xml/xml_patch.hpp"

namespace skarvelin::ooxml {

namespace {

// Names are compared as namespace and local name, so a part may bind whatever prefix it likes to
// these.
constexpr const char* W_NS = "http://schemas.openxmlformats.org/wordprocessingml/2006/main";
constexpr const char* S_NS = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
constexpr const char* X15AC_NS = "http://schemas.microsoft.com/office/spreadsheetml/2010/11/ac";
constexpr const char* X18TC_NS = "http://schemas.microsoft.com/office/spreadsheetml/2018/threadedcomments";
constexpr const char* P_NS = "http://schemas.openxmlformats.org/presentationml/2006/main";
constexpr const char* P188_NS = "http://schemas.microsoft.com/office/powerpoint/2018/8/main";

// Findings::add skips these same values, so a cleaned package does not report them as authors. The
// replacement for a provider id, "None", is a literal repeated in people, slides and
// Findings::add; the three have to change together.
constexpr const char* NEUTRAL_AUTHOR = "Autor";
constexpr const char* NEUTRAL_INITIALS = "A";

// Raw tags of what this module finds, in the order they are reported; the
// registry says which key each belongs to.
constexpr const char* FINDINGS[] = {
    "Office:CommentAuthor",    "Office:RevisionAuthor",   "Office:AttachedTemplate", "Office:MailMergeSource",
    "Office:AbsPath",          "Office:DocumentVariable", "Office:PrinterSettings",  "Office:CustomXml",
    "Office:DigitalSignature", "Office:RevisionRecord",   "Office:ExternalLink",     "Office:EmbeddedObject",
    "Office:FileSharingUser",  "Office:UnopenedPackage",
};

// Whole parts that hold nothing but what their key names, by folder.
// folder prefix | raw tag
constexpr std::pair<const char*, const char*> PART_FOLDERS[] = {
    {"customXml/", "Office:CustomXml"},
    {"_xmlsignatures/", "Office:DigitalSignature"},
    {"ppt/changesInfos/", "Office:RevisionRecord"},
};

// The pointer leads into the registry's own entry, so it must not outlive that entry. A tag the
// registry does not know yields no usable key: it can still be reported, but the `wanted` test in
// clean turns it down.
const char* key_of(const std::string& tag) {
    const MetadataCapability* cap = registry::lookup(tag);
    return cap ? cap->key.c_str() : "";
}

bool is_printer_settings(const std::string& name) {
    // Matches a file directly inside a printerSettings folder at any depth, such as
    // "xl/printerSettings/printerSettings1.bin". A further slash after the folder fails the match,
    // so a "_rels" folder below it is left out.
    static const Regex re(R"((^|/)printerSettings/[^/]+\z)");
    return re.search(name);
}

// OLE objects, macro projects and ActiveX controls with their property parts
// (which can hold paths): shown, never removed, as the document uses them.
bool is_embedded_object(const std::string& name) {
    // "word/embeddings/oleObject1.bin" is an object; "word/embeddings/Plan1.xlsx" matches too but
    // is ruled out below, because the adapter opens it and reports what is inside.
    static const Regex re(R"((/embeddings/[^/]+|(^|/)vbaProject\.bin|(^|/)activeX/[^/]+\.(bin|xml))\z)");
    return re.search(name) && !is_embedded_package(name);
}

// A relationship target that names a file on this machine or a network share
// rather than a web address: "file:", UNC, drive letters, absolute or home paths.
bool is_local_or_network(const std::string& target) {
    // A scheme needs at least two characters before the colon, so "https:" is one while the "C:"
    // of "C:\modelos\a.dotx" is not and counts as a drive. "file:" would pass as a scheme too,
    // which is why it is tested first.
    static const Regex web(R"(\A[A-Za-z][A-Za-z0-9+.\-]+:)");
    static const Regex file_scheme(R"(\A[Ff][Ii][Ll][Ee]:)");
    if (file_scheme.search(target)) return true;
    // Anything without a scheme counts, a plain relative name included, so callers must ask only
    // about targets already known to lie outside the package. A leading '#' points inside the
    // document.
    return !web.search(target) && !target.empty() && target.front() != '#';
}

// The name Excel gives a personal view of a shared workbook, in English and
// Portuguese: the owner's name, a dash and the kind of view.
bool is_personal_view(const std::string& name) {
    static const Regex re(R"( - (?:Personal View|Modo de Exibição Pessoal|Vista Pessoal)\z)", Regex::Options{true});
    return re.search(name);
}

// ".../relationships/attachedTemplate" gives "attachedTemplate", so types that differ only in
// their base address compare alike. Without a slash, rfind's npos plus one wraps to 0 and the
// whole text is returned.
std::string qualified_type(const std::string& type) { return type.substr(type.rfind('/') + 1); }

// The values found, per raw tag, in the order first met.
struct Findings {
    std::map<std::string, std::vector<std::string>> values;
    void add(const std::string& tag, const std::string& value) {
        // What cleaning writes in place of a person names nobody.
        if (value.empty() || value == NEUTRAL_AUTHOR || value == NEUTRAL_INITIALS || value == "None") return;
        // The list is created only after the value has passed the filter, so a tag present in the
        // map has at least one value.
        auto& list = values[tag];
        if (std::find(list.begin(), list.end(), value) == list.end()) list.push_back(value);
    }
};

// Turns a parser error into the error the adapter handles, naming the part. For a package inside
// another, the adapter catches this type and keeps that package's bytes as they were; for the
// outer package it ends the operation.
std::string patched(const std::string& part, const std::string& bytes, const xml::EditRule& rule) {
    try {
        return xml::patch(bytes, rule);
    } catch (const xml::XmlError& e) {
        throw ProtectedOrCorruptError("XML inválido no pacote: " + std::string(e.what()) + " (" + part + ")",
                                      std::current_exception());
    }
}

xml::QName q(const char* ns, const char* local) { return {ns, local}; }

// The edits of one part, recording what they touch. `wanted` says whether a
// key's data is to be removed; with nothing wanted the part is only read.
class PartRules {
public:
    // The part name and the findings are held by reference and must outlive the rules; the
    // predicate is copied.
    PartRules(const std::string& part, Findings& found, const std::function<bool(const char*)>& wanted)
        : part_(part), found_(found), wanted_(wanted) {}

    // Rules for people and pictures apply to every part, the others by top folder. They all add to
    // one edit, so an element can be touched by more than one of them.
    xml::ElementEdit operator()(const xml::ElementView& e) const {
        xml::ElementEdit edit;
        people(e, edit);
        pictures(e, edit);
        if (part_.starts_with("word/")) word(e, edit);
        if (part_.starts_with("xl/")) sheet(e, edit);
        if (part_.starts_with("ppt/")) slides(e, edit);
        return edit;
    }

private:
    // Records the value as found and only then asks whether to replace it, so reading and cleaning
    // see the same thing. A missing attribute is not created, and one that already holds the
    // replacement gets no edit.
    void neutral(const xml::ElementView& e, xml::ElementEdit& edit, const char* tag, const xml::QName& attribute,
                 const char* replacement) const {
        const std::string* value = e.attribute(attribute);
        if (!value) return;
        found_.add(tag, *value);
        if (wanted_(key_of(tag)) && *value != replacement) edit.attributes.push_back({attribute, replacement});
    }
    // Records nothing: the tag serves only to find the key. A caller that wants the value reported
    // adds it first, as the pivot cache rule does.
    void remove_attribute(const xml::ElementView& e, xml::ElementEdit& edit, const char* tag,
                          const xml::QName& attribute) const {
        if (e.attribute(attribute) && wanted_(key_of(tag))) edit.attributes.push_back({attribute, std::nullopt});
    }

    // A person of a people part, in whichever namespace version wrote it
    // (Word's 2012 preview, the release, Excel's threaded comments): every
    // attribute but its id, which comments point at, names or reaches them.
    // Presence information and contact details (an account, an e-mail, the
    // provider that knows them) sit under it.
    void people(const xml::ElementView& e, xml::ElementEdit& edit) const {
        bool person =
            e.name.local == "person" && (part_.ends_with("people.xml") || part_.find("/persons/") != std::string::npos);
        if (person)
            for (const auto& a : e.attributes) {
                if (a.name.local == "id") continue;
                // A person with displayName "Ana Souza", a userId, a providerId and an id ends up
                // with "Autor", "Autor", "None" and the id unchanged.
                neutral(e, edit, "Office:CommentAuthor", a.name,
                        a.name.local == "providerId" ? "None" : NEUTRAL_AUTHOR);
            }
        // The last ancestor is the direct parent; an element called "contact" anywhere else is
        // left alone.
        if (e.name.local == "contact" && !e.ancestors.empty() && e.ancestors.back().local == "person") {
            for (const auto& a : e.attributes) found_.add("Office:CommentAuthor", a.value);
            if (wanted_("comment_author")) edit.drop = true;
        }
        if (e.name.local == "presenceInfo") {
            for (const auto& a : e.attributes)
                if (a.name.local == "userId") found_.add("Office:CommentAuthor", a.value);
            if (wanted_("comment_author")) edit.drop = true;
        }
        // The name extLst occurs all over Office markup, so the parent decides: only an extension
        // list directly under an author or person entry goes.
        if (e.name.local == "extLst" && !e.ancestors.empty() &&
            (e.ancestors.back().local == "cmAuthor" || e.ancestors.back().local == "person" ||
             e.ancestors.back().local == "author") &&
            wanted_("comment_author"))
            edit.drop = true;
    }

    // Office fills a picture's description with the inserted file's path in
    // some versions: that is where the file was, not what it shows.
    void pictures(const xml::ElementView& e, xml::ElementEdit& edit) const {
        // Only the local name is compared, as word-processing, sheet and slide drawings declare
        // these elements in different namespaces.
        if (e.name.local != "docPr" && e.name.local != "cNvPr") return;
        for (const char* name : {"descr", "title"}) {
            // The attribute is emptied, not removed, and only when its text gives away a local
            // place; other descriptions stay for the readers who depend on them.
            const std::string* value = e.attribute({"", name});
            if (value && reveals_local_place(*value) && wanted_("hidden_path"))
                edit.attributes.push_back({{"", name}, std::string()});
        }
    }

    void word(const xml::ElementView& e, xml::ElementEdit& edit) const {
        // The part decides what an author is: in "word/comments.xml" or "word/people.xml" a
        // comment author, in "word/document.xml" a revision author. Each has its own tag, so one
        // can be removed without the other.
        bool comments = part_.find("/comments") != std::string::npos || part_.ends_with("/people.xml");
        const char* author_tag = comments ? "Office:CommentAuthor" : "Office:RevisionAuthor";
        // Dates go only from an element that also carries an author, and under that author's key.
        if (e.attribute(q(W_NS, "author"))) {
            neutral(e, edit, author_tag, q(W_NS, "author"), NEUTRAL_AUTHOR);
            remove_attribute(e, edit, author_tag, q(W_NS, "date"));
            remove_attribute(e, edit, author_tag, q(W_NS, "dateUtc"));
        }
        neutral(e, edit, "Office:CommentAuthor", q(W_NS, "initials"), NEUTRAL_INITIALS);
        // Revision-session ids tie edits of different documents together.
        for (const auto& a : e.attributes)
            if (a.name.ns == W_NS && a.name.local.starts_with("rsid"))
                edit.attributes.push_back({a.name, std::nullopt});
        // Neither this nor the session-id attributes above depend on a key: each cleaning of the
        // part removes them. In inspect the edit is made too, but its output is discarded.
        if (e.name == q(W_NS, "rsids")) edit.drop = true;
        // The element holds only a relationship id; the path is that relationship's target, which
        // walk_relationships drops under the key of "Office:AttachedTemplate". Both must go by the
        // same key, or the id would point at nothing.
        if (e.name == q(W_NS, "attachedTemplate")) edit.drop = wanted_("template");
        // Dropping the element takes the query and the connection string inside it along. Inspect
        // drops nothing, so it reaches both and records them below.
        if (e.name == q(W_NS, "mailMerge")) {
            edit.drop = wanted_("mail_merge_source");
        }
        if (e.name == q(W_NS, "query") || e.name == q(W_NS, "connectString")) {
            if (const auto* v = e.attribute(q(W_NS, "val"))) found_.add("Office:MailMergeSource", *v);
        }
        if (e.name == q(W_NS, "docVar")) {
            const auto* name = e.attribute(q(W_NS, "name"));
            const auto* val = e.attribute(q(W_NS, "val"));
            // A variable "Cliente" holding "Ana" is recorded as "Cliente=Ana". A missing half is
            // left blank, and the "=" keeps the entry from being empty.
            found_.add("Office:DocumentVariable", (name ? *name : "") + "=" + (val ? *val : ""));
        }
        if (e.name == q(W_NS, "docVars")) edit.drop = wanted_("document_variable");
    }

    void sheet(const xml::ElementView& e, xml::ElementEdit& edit) const {
        // The entry keeps its place and only its text changes: comments name their author by
        // position in this list (authorId), so removing one would shift the rest.
        if (e.name == q(S_NS, "author") && !e.ancestors.empty() && e.ancestors.back() == q(S_NS, "authors")) {
            // The name is the element's text, read by the caller's second pass.
            if (wanted_("comment_author")) edit.text = NEUTRAL_AUTHOR;
        }
        if (e.name == q(X18TC_NS, "threadedComment")) remove_attribute(e, edit, "Office:CommentAuthor", {"", "dT"});
        if (part_.starts_with("xl/revisions/"))
            neutral(e, edit, "Office:RevisionAuthor", {"", "userName"}, NEUTRAL_AUTHOR);
        if (e.name == q(S_NS, "fileSharing")) neutral(e, edit, "Office:FileSharingUser", {"", "userName"}, "");
        // A pivot table's cache records who last refreshed it.
        if (e.name == q(S_NS, "pivotCacheDefinition")) {
            if (const auto* by = e.attribute({"", "refreshedBy"})) found_.add("Office:FileSharingUser", *by);
            remove_attribute(e, edit, "Office:FileSharingUser", {"", "refreshedBy"});
        }
        // Excel names a shared workbook's personal views after their owner
        // ("Ana Souza - Personal View"): they are renamed by number, so the
        // sheets' views that point at them by id keep working.
        if (e.name == q(S_NS, "customWorkbookView")) {
            const std::string* name = e.attribute({"", "name"});
            if (name && is_personal_view(*name)) {
                found_.add("Office:FileSharingUser", *name);
                // The number grows only when a view is renamed, so two personal views among other
                // views become "Modo de exibição 1" and "Modo de exibição 2". The new name no
                // longer matches is_personal_view.
                if (wanted_("last_modified_by"))
                    edit.attributes.push_back({{"", "name"}, "Modo de exibição " + std::to_string(++views_)});
            }
        }
        if (e.name == q(X15AC_NS, "absPath")) {
            if (const auto* url = e.attribute({"", "url"})) found_.add("Office:AbsPath", *url);
            edit.drop = wanted_("workbook_path");
        }
    }

    void slides(const xml::ElementView& e, xml::ElementEdit& edit) const {
        // One list serves both generations of author entry, since neutral passes over attributes
        // an entry lacks. The id is left as it is because comments refer to it.
        if (e.name == q(P_NS, "cmAuthor") || e.name == q(P188_NS, "author")) {
            neutral(e, edit, "Office:CommentAuthor", {"", "name"}, NEUTRAL_AUTHOR);
            neutral(e, edit, "Office:CommentAuthor", {"", "initials"}, NEUTRAL_INITIALS);
            neutral(e, edit, "Office:CommentAuthor", {"", "userId"}, NEUTRAL_AUTHOR);
            neutral(e, edit, "Office:CommentAuthor", {"", "providerId"}, "None");
        }
        if (e.name == q(P_NS, "cm")) remove_attribute(e, edit, "Office:CommentAuthor", {"", "dt"});
    }

    const std::string& part_;
    Findings& found_;
    std::function<bool(const char*)> wanted_;
    // Mutable because the call operator is const. It starts at zero with each PartRules, so views
    // are numbered per part.
    mutable int views_ = 0;
};

// Looks at direct children only. The pointer belongs to the tree, and null means there is none.
const xml::Element* first_child(const xml::Element& e, const xml::QName& name) {
    for (const auto& child : e.children)
        if (child->name == name) return child.get();
    return nullptr;
}

// Spreadsheet comment authors are element texts, read from the part's tree.
// Excel also starts each legacy comment with its author's name as a bold run
// ("Ana Souza:"); the result says, comment by comment, whether it has one.
std::vector<bool> sheet_comment_authors(const std::string& part, const std::string& bytes, Findings& found) {
    xml::Document doc;
    try {
        doc = xml::parse(bytes);
    } catch (const xml::XmlError& e) {
        throw ProtectedOrCorruptError("XML inválido no pacote: " + std::string(e.what()) + " (" + part + ")",
                                      std::current_exception());
    }
    // Labels are recognised against names already collected, so this relies on the schema's order,
    // which puts `authors` before `commentList`.
    std::vector<std::string> authors;
    std::vector<bool> labelled;
    for (const auto& child : doc.root->children) {
        if (child->name == q(S_NS, "authors"))
            for (const auto& author : child->children)
                if (author->name == q(S_NS, "author")) {
                    found.add("Office:CommentAuthor", author->text);
                    authors.push_back(text::trim(author->text));
                }
        if (child->name != q(S_NS, "commentList")) continue;
        for (const auto& comment : child->children) {
            if (comment->name != q(S_NS, "comment")) continue;
            bool label = false;
            // A label can only be the first text of the first run of the comment's body. Each step
            // gives null when the one before is missing, so a comment without runs simply has no
            // label.
            const xml::Element* body = first_child(*comment, q(S_NS, "text"));
            const xml::Element* run = body ? first_child(*body, q(S_NS, "r")) : nullptr;
            const xml::Element* t = run ? first_child(*run, q(S_NS, "t")) : nullptr;
            if (t) {
                std::string shown = text::trim(t->text);
                // With "Ana Souza" among the authors, a first run "Ana Souza:" is a label,
                // whichever author the comment itself points at. Blank names are skipped, or a
                // lone ":" would match.
                for (const auto& author : authors)
                    if (!author.empty() && shown == author + ":") label = true;
                if (label) found.add("Office:CommentAuthor", shown.substr(0, shown.size() - 1));
            }
            // One entry for each comment, with or without a label, because without_comment_labels
            // finds its comments by counting.
            labelled.push_back(label);
        }
    }
    return labelled;
}

// Drops the author run of each comment `labelled` marks.
std::string without_comment_labels(const std::string& part, const std::string& bytes,
                                   const std::vector<bool>& labelled) {
    // State carried between calls of the rule, which therefore must visit elements in document
    // order. With `labelled` {true, false}, the first comment loses its first run and the second
    // keeps all of its runs.
    std::size_t comment = 0;
    bool in_labelled = false;
    bool first_run_seen = false;
    return patched(part, bytes, [&](const xml::ElementView& e) {
        xml::ElementEdit edit;
        if (e.name == q(S_NS, "comment")) {
            // The index is read before it is advanced, and a comment beyond the end of the list
            // counts as unlabelled.
            in_labelled = comment < labelled.size() && labelled[comment];
            first_run_seen = false;
            ++comment;
        } else if (in_labelled && e.name == q(S_NS, "r") && !e.ancestors.empty() &&
                   e.ancestors.back() == q(S_NS, "text") && !first_run_seen) {
            first_run_seen = true;
            edit.drop = true;
        }
        return edit;
    });
}

// Relationships that point at the template and the mail-merge data source.
bool settings_link(const std::string& type, const char** tag) {
    // On false `*tag` is left as the caller set it, so it may be read only after true.
    std::string kind = qualified_type(type);
    if (kind == "attachedTemplate") return *tag = "Office:AttachedTemplate", true;
    if (kind == "mailMergeSource" || kind == "mailMergeHeaderSource" || kind == "recipientData")
        return *tag = "Office:MailMergeSource", true;
    return false;
}

void walk_relationships(zip::Archive& package, Findings& found, const std::function<bool(const char*)>& wanted,
                        bool write) {
    // A name without bytes in `data` is passed over. The same walk serves both jobs: `write` false
    // discards the patched text and only the findings remain.
    for (const auto& name : package.names) {
        auto it = package.data.find(name);
        if (it == package.data.end() || !name.ends_with(".rels")) continue;
        std::string out = patched(name, it->second, [&](const xml::ElementView& e) {
            xml::ElementEdit edit;
            if (e.name.local != "Relationship") return edit;
            const std::string* target = e.attribute({"", "Target"});
            const std::string* type = e.attribute({"", "Type"});
            const std::string* mode = e.attribute({"", "TargetMode"});
            if (!target) return edit;
            const char* tag = nullptr;
            if (type && settings_link(*type, &tag)) {
                found.add(tag, *target);
                edit.drop = wanted(key_of(tag));
            } else if (mode && *mode == "External" && (is_local_or_network(*target) || reveals_user_folder(*target))) {
                // Only recorded: no key makes this branch drop the link. The test for "External"
                // comes first because an internal target such as "media/image1.png" has no scheme
                // either and would look like a local file.
                found.add("Office:ExternalLink", *target);
            }
            return edit;
        });
        if (write) it->second = out;
    }
}

// Keeps the trailing slash: "word/document.xml" gives "word/", and a name at the top gives "".
std::string dirname_of(const std::string& part) {
    auto slash = part.rfind('/');
    return slash == std::string::npos ? "" : part.substr(0, slash + 1);
}

}  // namespace

// The folder and extension decide, not the content. Whatever else lies in an embeddings folder, an
// old ".xls" for instance, falls to is_embedded_object.
bool is_embedded_package(const std::string& name) {
    static const Regex re(R"(/embeddings/[^/]+\.(docx|docm|dotx|xlsx|xlsm|xltx|pptx|pptm|potx)\z)",
                          Regex::Options{true});
    return re.search(name);
}

std::string resolve_target(const std::string& rels_part, const std::string& target) {
    // "dir/_rels/name.rels" describes "dir/name"; its targets are relative to "dir/".
    std::string base = dirname_of(rels_part);
    // The 6 is the length of "_rels/": for "word/_rels/document.xml.rels" the base becomes
    // "word/", and for "_rels/.rels" it becomes "".
    if (base.ends_with("_rels/")) base = base.substr(0, base.size() - 6);
    return packages::part_path(base, target);
}

// Removes a part together with what refers to it in the package's lists: its content-type entry,
// relationships to it from the root and from other parts, and its own relationships part. A
// reference left behind would name a part that is gone, which Office may take for a damaged file.
void drop_part(zip::Archive& package, const std::string& part) {
    package.erase(part);
    // The package's own lists are rewritten whole, in the fixed serialised form.
    auto rewrite = [&](const char* name, const xml::QName& element, const char* attribute) {
        // A package without this list is accepted and nothing is rewritten.
        auto it = package.data.find(name);
        if (it == package.data.end()) return;
        xml::Document doc;
        try {
            doc = xml::parse(it->second);
        } catch (const xml::XmlError& e) {
            throw ProtectedOrCorruptError(std::string("XML inválido no pacote: ") + e.what(), std::current_exception());
        }
        doc.root->remove_children_if([&](const xml::Element& e) {
            if (!(e.name == element)) return false;
            const xml::Attribute* a = e.attribute({"", attribute});
            // Part names are written "/docProps/custom.xml" and entries "docProps/custom.xml", so
            // leading slashes are cut before comparing. If the value is nothing but slashes, the
            // min with its size gives an empty text where substr would otherwise throw.
            return a && a->value.substr(std::min(a->value.find_first_not_of('/'), a->value.size())) == part;
        });
        it->second = xml::serialize(*doc.root, {});
    };
    // Only the entry for this very part goes; a Default entry covers an extension and may serve
    // other parts.
    rewrite(CONTENT_TYPES, {CT_NS, "Override"}, "PartName");
    rewrite(ROOT_RELS, {REL_NS, "Relationship"}, "Target");
    // "word/settings.xml" has its relationships in "word/_rels/settings.xml.rels".
    std::string own_rels = dirname_of(part) + "_rels/" + part.substr(part.rfind('/') + 1) + ".rels";
    package.erase(own_rels);
    for (auto& entry : package.data) {
        const std::string& name = entry.first;  // named: the lambda captures it
        std::string& bytes = entry.second;
        // The root list was handled above, where targets need no folder resolved.
        if (!name.ends_with(".rels") || name == ROOT_RELS) continue;
        bytes = patched(name, bytes, [&](const xml::ElementView& e) {
            xml::ElementEdit edit;
            const std::string* target = e.attribute({"", "Target"});
            const std::string* mode = e.attribute({"", "TargetMode"});
            // An external target is an address outside the package, so it is never compared, even
            // when its text resolves to the part's name.
            edit.drop = e.name.local == "Relationship" && target && !(mode && *mode == "External") &&
                        resolve_target(name, *target) == part;
            return edit;
        });
    }
}

RawTags inspect(const zip::Archive& package) {
    Findings found;
    auto read_only = [](const char*) { return false; };
    for (const auto& name : package.names) {
        if (!package.has(name)) continue;
        if (is_printer_settings(name)) found.add("Office:PrinterSettings", name);
        if (is_embedded_object(name)) found.add("Office:EmbeddedObject", name);
        // A relationships part in such a folder is not reported on its own; drop_part takes it
        // away with the part it describes.
        for (const auto& [folder, tag] : PART_FOLDERS)
            if (name.starts_with(folder) && !name.ends_with(".rels")) found.add(tag, name);
        auto it = package.data.find(name);
        if (it == package.data.end() || !name.ends_with(".xml")) continue;
        // Run only for what it records in `found`; the patched text is dropped. Malformed XML
        // throws here and ends the inspection of this package.
        patched(name, it->second, PartRules(name, found, read_only));
        if (name.starts_with("xl/comments")) sheet_comment_authors(name, it->second, found);
    }
    // walk_relationships takes a package it may change, while this one is const.
    zip::Archive copy = package;
    walk_relationships(copy, found, read_only, false);
    PictureFindings pictures;
    for (const auto& name : package.names)
        if (auto it = package.data.find(name); it != package.data.end()) pictures.add(name, it->second);

    std::vector<std::pair<std::string, std::vector<std::string>>> lists;
    // Sets the report's order, as the map is sorted by tag. A tag missing from FINDINGS would be
    // collected and yet left out here, so a new one must be added there too.
    for (const char* tag : FINDINGS)
        if (auto it = found.values.find(tag); it != found.values.end()) lists.emplace_back(tag, it->second);
    pictures.append_to(lists);
    std::vector<std::string> known;
    for (const auto& [tag, values] : found.values) known.insert(known.end(), values.begin(), values.end());
    RawTags tags = text_tags(lists);
    for (auto& tag : packages::hidden_places(package, known, nested_package)) tags.push_back(std::move(tag));
    for (auto& tag : packages::kept_content(package)) tags.push_back(std::move(tag));
    return tags;
}

void clean(zip::Archive& package, const std::set<std::string>& remove_keys) {
    // Filled because the rules need somewhere to record; nothing reads it afterwards.
    Findings found;
    // A key without characters is refused before the lookup: that is what key_of gives for an
    // unregistered tag.
    auto wanted = [&](const char* key) { return *key && remove_keys.count(key) > 0; };
    std::vector<std::string> doomed;
    for (const auto& name : package.names) {
        if (!package.has(name)) continue;
        if (is_printer_settings(name) && wanted("printer_settings")) doomed.push_back(name);
        for (const auto& [folder, tag] : PART_FOLDERS)
            if (name.starts_with(folder) && !name.ends_with(".rels") && wanted(key_of(tag))) doomed.push_back(name);
    }
    // Done before the element edits, so a part about to go is not patched first; the loop below
    // finds no bytes for it and moves on.
    for (const auto& part : doomed) drop_part(package, part);
    for (const auto& name : package.names) {
        auto it = package.data.find(name);
        if (it == package.data.end() || !name.ends_with(".xml")) continue;
        if (!name.starts_with("word/") && !name.starts_with("xl/") && !name.starts_with("ppt/")) continue;
        // The author runs are told by the authors' names, read before they go.
        std::vector<bool> labelled;
        if (name.starts_with("xl/comments") && wanted("comment_author"))
            labelled = sheet_comment_authors(name, it->second, found);
        it->second = patched(name, it->second, PartRules(name, found, wanted));
        // The second pass runs only when some comment has a label. It works on the patched bytes,
        // which still hold the same comments in the same order.
        if (std::find(labelled.begin(), labelled.end(), true) != labelled.end())
            it->second = without_comment_labels(name, it->second, labelled);
    }
    // Comes after the parts are dropped, so only the relationships that remain are examined, and
    // this time the result is written back.
    walk_relationships(package, found, wanted, true);
    packages::clean_pictures(package, remove_keys);
}

}  // namespace skarvelin::ooxml
