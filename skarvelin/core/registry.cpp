/*
 * Holds the table of metadata capabilities: each ties a key to the ExifTool tags it covers, a
 * Portuguese label and description, and a policy for each format. The first call that needs the
 * table parses its rows into capabilities and indexes them by key, by full tag and by bare tag
 * name. Later calls read that one constant index, so the pointers handed out last as long as the
 * program's statics. A malformed policy or a repeated key throws std::logic_error from that first
 * call. Callers go from a raw tag to a capability, and from a key and a format to a policy.
 */
#include "core/registry.hpp"

#include <algorithm>
#include <map>
#include <set>
#include <stdexcept>
#include <tuple>

namespace skarvelin::registry {

namespace {

using C = Category;
using S = Sensitivity;
using T = Treatment;

// One row per capability. Its policies give a letter per family of formats
// ("image", "office", "pdf") and, where one format of a family differs, per
// format ("pptx"), which wins over its family: W removable and editable, M
// removable only, - none. A format that neither names is an error when the
// registry is built; a new format of a family takes its family's letters.
struct Row {
    // The row's identity, which must be unique. `capability`, `policy` and the key sets work with
    // this text, and FORMAT_TAGS names "subject" and "description" by it, so a renamed key has to
    // be renamed there as well. `presented_value` also tests for "file_size" literally.
    const char* key;
    // Shown for the row's tags, unless the row is technical and TECHNICAL_LABELS has a more exact
    // label for the tag in hand. It therefore has to make sense for the whole group of tags, as
    // "Dimensões" does for width, height and megapixels.
    const char* label;
    // Does more than group the fields: TECHNICAL turns on the per-tag labels of `field_label` and
    // the pixel and decimal-comma forms of `presented_value`. Moving a row into or out of that
    // category changes how its names and values read.
    Category category;
    // Copied into the capability as it stands; none of the functions below branch on it.
    Sensitivity sensitivity;
    // Items of the form name:letter with one space between them, read by `parse_policies` when the
    // index is built. Under "pdf:W office:M image:- ocf:M movie:M sound:M" a PDF's field can be
    // edited or removed, an Office document's only removed, and a picture's neither. Families have
    // to be spelled out even where the letter is a dash.
    const char* policies;
    // Either a full tag, "Group:Name", or "*:Name", which stands for that name in whatever group.
    // The constructor of Index files the two kinds in separate maps, and `lookup` asks for the
    // full tag first, so a general entry acts as a fallback.
    std::vector<std::string> tags;
    // A sentence or two in Portuguese about the field. It comes after the tags here but before the
    // category in MetadataCapability, a difference to mind when either list of members changes.
    const char* description;
    // The initialiser lets a row end at its description. ShownOnly and KeptAsContent are gathered
    // into the two key sets further down; NotEscalated is carried into the capability but has no
    // set here.
    Treatment treatment = Treatment::Default;
};

// The groups in which ExifTool reads the tags of films and sound: QuickTime's
// item list, keys and user data, the ID3 versions, Vorbis comments, APE,
// RIFF's INFO and broadcast chunks and AIFF's text chunks.
constexpr const char* MEDIA_GROUPS[] = {"ItemList", "Keys",   "UserData", "ID3v1", "ID3v2_2", "ID3v2_3",
                                        "ID3v2_4",  "Vorbis", "APE",      "RIFF",  "AIFF",    "Lyrics3"};

// Groups of films and sound that hold no tag of these rows by its bare name
// (QuickTime's movie header, FLAC's own blocks) but are theirs all the same.
constexpr std::string_view OTHER_MEDIA_GROUPS[] = {"QuickTime", "FLAC"};

// The tags given, then each name in every media group.
std::vector<std::string> in_media_groups(std::vector<std::string> tags, std::initializer_list<const char*> names) {
    for (const char* name : names)
        for (const char* group : MEDIA_GROUPS) tags.push_back(std::string(group) + ":" + name);
    // The list arrived by value, so it is extended in place and moved out. An empty list is fine,
    // as in the album row, whose tags all come from the names.
    return tags;
}

// clang-format off
// key | label | category | sensitivity | policies | tags | description | treatment (when not the default)
const std::vector<Row>& rows() {
    // Being local to a function, the table is built on the first call and does not depend on the
    // order in which globals are initialised. Row order becomes the order of REGISTRY() and also
    // settles a tag named by two rows: the earlier row keeps it. A full tag in one row may stand
    // beside the general one in another: "MPEG:Encoder" belongs to encoding_library, a technical
    // fact that stays in the file, although "*:Encoder" belongs to creator_tool.
    static const std::vector<Row> table = {
        {"author", "Autor", C::IDENTIFYING, S::IDENTIFYING, "pdf:W office:W image:M ocf:M movie:M sound:M",
         in_media_groups({"PDF:Author", "XMP-pdf:Author", "XMP-dc:Creator", "XMP-xmp:Author", "IFD0:Artist",
          "XML:Creator", "XMP-tiff:Artist",
          // Photo agencies' fields: the author, the credit line, the caption's writer and how to reach the
          // author.
          "IPTC:By-line", "IPTC:By-lineTitle", "IPTC:Credit", "XMP-photoshop:Credit", "IPTC:Writer-Editor",
          "XMP-photoshop:AuthorsPosition",
          "XMP-photoshop:CaptionWriter", "XMP-iptcCore:CreatorAddress", "XMP-iptcCore:CreatorCity",
          "XMP-iptcCore:CreatorRegion", "XMP-iptcCore:CreatorPostalCode", "XMP-iptcCore:CreatorCountry",
          "XMP-iptcCore:CreatorWorkEmail", "XMP-iptcCore:CreatorWorkTelephone", "XMP-iptcCore:CreatorWorkURL",
          // A drawing's Creative Commons description names its author and publisher.
          "XMP-cc:WorkCreatorAgentTitle", "XMP-cc:WorkPublisherAgentTitle", "XMP-cc:WorkContributorAgentTitle",
          // OpenDocument names who made the file apart from who saved it last; a book names its authors and
          // everyone who worked on it.
          "XMP-meta:Initial-creator", "XML-dc:Creator", "XML-dc:Contributor"},
         // Films and sound name their artists, the people who made the recording and who encoded it.
         {"Artist", "Author", "Composer", "AlbumArtist", "Band", "Conductor", "Lyricist", "OriginalArtist",
          "Performer", "Technician", "EncodedBy", "Director", "Producer"}),
         "Pode identificar a pessoa associada à criação do arquivo."},
        {"creator_tool", "Aplicativo de origem", C::IDENTIFYING, S::CONTEXTUAL,
         "pdf:W office:M image:M ocf:M movie:M sound:M",
         {"PDF:Creator", "XMP-xmp:CreatorTool", "XML:Application", "IFD0:Software", "PNG:Software",
          "XMP-tiff:Software", "SVG-inkscape:Version", "XMP-meta:Generator",
          // What a phone, a recorder or an encoder writes of itself.
          "Keys:Software", "UserData:Software", "RIFF:Software", "*:Encoder", "*:EncoderSettings",
          "*:EncodingSettings"},
         "Pode revelar qual aplicativo criou o arquivo."},
        {"producer", "Software de exportação", C::IDENTIFYING, S::CONTEXTUAL,
         "pdf:W office:- image:- ocf:- movie:- sound:-",
         {"PDF:Producer", "XMP-pdf:Producer"}, "Pode revelar o software usado para gerar o PDF."},
        {"last_modified_by", "Modificado por", C::IDENTIFYING, S::IDENTIFYING,
         "pdf:- office:W image:- ocf:M movie:- sound:-",
         {"XML:LastModifiedBy", "Office:FileSharingUser"}, "Pode identificar a última pessoa que salvou o documento."},
        {"company", "Empresa", C::IDENTIFYING, S::IDENTIFYING,
         "pdf:- office:W image:- ocf:M movie:- sound:-", {"XML:Company"},
         "Pode revelar a organização associada ao documento."},
        {"manager", "Gerente", C::IDENTIFYING, S::IDENTIFYING,
         "pdf:- office:W image:- ocf:M movie:- sound:-", {"XML:Manager"},
         "Pode identificar uma pessoa da organização."},
        {"printed_by", "Impresso por", C::IDENTIFYING, S::IDENTIFYING,
         "pdf:- office:- image:- ocf:M movie:- sound:-", {"XMP-meta:Printed-by"},
         "Nome de quem imprimiu o documento pela última vez."},
        {"publisher", "Editora", C::IDENTIFYING, S::CONTEXTUAL,
         "pdf:- office:- image:- ocf:M movie:- sound:-", {"XML-dc:Publisher"},
         "Editora ou pessoa que publicou o livro."},
        {"custom_property", "Propriedade personalizada", C::IDENTIFYING, S::CONTEXTUAL,
         "pdf:- office:- image:- ocf:M movie:- sound:-",
         {"XMP-meta:User-defined", "XMP-meta:User-definedName"},
         "Campo criado por uma pessoa ou por um sistema de documentos, com nomes e valores livres."},
        {"vendor_metadata", "Dados de aplicativos de livros", C::IDENTIFYING, S::CONTEXTUAL,
         "pdf:- office:- image:- ocf:M movie:- sound:-", {"EPUB:VendorMeta"},
         "Datas, identificadores e preferências que programas como o calibre guardam no livro."},
        {"unlisted_part", "Arquivo fora do manifesto", C::IDENTIFYING, S::CONTEXTUAL,
         "pdf:- office:- image:- ocf:M movie:- sound:-", {"Package:UnlistedPart"},
         "Arquivo guardado no pacote sem fazer parte do documento (pasta de controle de versão, índices do sistema, "
         "cópias de segurança de editores); pode conter qualquer coisa, até versões antigas do documento. A limpeza "
         "o remove."},
        {"camera_make", "Fabricante do dispositivo", C::IDENTIFYING, S::CONTEXTUAL,
         "pdf:- office:- image:M ocf:- movie:M sound:-",
         {"IFD0:Make", "XMP-tiff:Make", "Keys:Make", "UserData:Make"},
         "Pode revelar o fabricante do dispositivo usado."},
        {"camera_model", "Modelo do dispositivo", C::IDENTIFYING, S::CONTEXTUAL,
         "pdf:- office:- image:M ocf:- movie:M sound:-",
         {"IFD0:Model", "XMP-tiff:Model", "Keys:Model", "UserData:Model"},
         "Pode revelar o modelo do dispositivo usado."},
        {"lens", "Lente", C::IDENTIFYING, S::CONTEXTUAL, "pdf:- office:- image:M ocf:- movie:- sound:-",
         {"ExifIFD:LensModel", "ExifIFD:LensMake", "Composite:LensID"},
         "Pode revelar o equipamento fotográfico usado."},
        {"serial_number", "Número de série", C::IDENTIFYING, S::IDENTIFYING,
         "pdf:- office:- image:M ocf:- movie:M sound:M",
         {"ExifIFD:SerialNumber", "ExifIFD:LensSerialNumber", "*:SerialNumber", "*:InternalSerialNumber"},
         "Pode identificar unicamente o dispositivo usado."},
        {"owner", "Proprietário", C::IDENTIFYING, S::IDENTIFYING, "pdf:- office:- image:M ocf:- movie:M sound:-",
         // A film bought from a store names its buyer in its protection boxes.
         {"ExifIFD:OwnerName", "*:OwnerName", "XMP-xmpRights:Owner", "*:UserName"},
         "Pode identificar o dono do dispositivo ou do documento."},
        // ExifTool does not write drawings: an SVG's rights are only removed.
        {"copyright", "Direitos autorais", C::IDENTIFYING, S::CONTEXTUAL,
         "pdf:M office:- image:W svg:M ocf:- movie:M sound:M",
         in_media_groups({"IFD0:Copyright", "XMP-dc:Rights", "XML-dc:Rights", "PNG:Copyright", "IPTC:CopyrightNotice",
          "XMP-cc:WorkRightsAgentTitle"}, {"Copyright"}),
         "Pode identificar o titular dos direitos do conteúdo."},
        {"comment", "Comentário", C::IDENTIFYING, S::CONTEXTUAL, "pdf:- office:M image:M ocf:M movie:M sound:M",
         in_media_groups({"*:Comment", "*:UserComment", "XML:Comments", "PNG:Comment"},
                         {"Annotation", "UserDefinedText", "UserDefinedURL"}),
         "Pode conter observações escritas por pessoas."},
        {"template", "Modelo (template)", C::IDENTIFYING, S::CONTEXTUAL, "pdf:- office:M image:- ocf:M movie:- sound:-",
         {"XML:Template", "Office:AttachedTemplate", "XMP-meta:TemplateHref", "XMP-meta:TemplateTitle",
          "XMP-meta:TemplateDate",
          // A document reloaded from another file names that file as a template does.
          "XMP-meta:Auto-reloadHref", "XMP-meta:Auto-reloadDelay"},
         "Pode revelar o modelo de documento usado na organização."},
        {"hyperlink_base", "Base de hyperlinks", C::IDENTIFYING, S::IDENTIFYING,
         "pdf:- office:M image:- ocf:M movie:- sound:-",
         {"XML:HyperlinkBase"}, "Pode revelar caminhos internos ou servidores."},
        {"document_id", "Identificador do documento", C::IDENTIFYING, S::CONTEXTUAL,
         "pdf:M office:- image:M ocf:- movie:M sound:-",
         {"XMP-xmpMM:DocumentID", "XMP-xmpMM:InstanceID", "XMP-xmpMM:OriginalDocumentID"},
         "Identificador único que pode ligar versões do mesmo arquivo."},
        // ExifTool shows the last of a book's identifiers; cleaning keeps the one the format requires.
        {"book_identifier", "Identificador do livro", C::DESCRIPTIVE, S::CONTEXTUAL,
         "pdf:- office:- image:- ocf:- movie:- sound:-", {"XML-dc:Identifier"},
         "ISBN ou código único que o formato EPUB exige; mantido para que os leitores reconheçam o livro. Os "
         "demais identificadores são removidos.", T::ShownOnly},
        {"history", "Histórico de edição", C::IDENTIFYING, S::CONTEXTUAL,
         "pdf:M office:- image:M ocf:- movie:M sound:-",
         // ExifTool flattens the structures: one tag per field of every event.
         {"XMP-xmpMM:History", "XMP-xmpMM:DerivedFrom", "XMP-xmpMM:HistoryAction", "XMP-xmpMM:HistoryChanged",
          "XMP-xmpMM:HistoryInstanceID", "XMP-xmpMM:HistoryParameters", "XMP-xmpMM:HistorySoftwareAgent",
          "XMP-xmpMM:HistoryWhen", "XMP-xmpMM:DerivedFromDocumentID", "XMP-xmpMM:DerivedFromInstanceID",
          "XMP-xmpMM:DerivedFromOriginalDocumentID"},
         "Pode revelar softwares, datas e etapas de edição anteriores."},
        // Found inside the document itself, beyond what ExifTool reads.
        {"comment_author", "Autor de comentário", C::IDENTIFYING, S::IDENTIFYING,
         "pdf:M office:M image:- ocf:M movie:- sound:-",
         {"Office:CommentAuthor", "PDF-Doc:AnnotationAuthor"},
         "Nome, iniciais ou conta de quem comentou. A limpeza mantém os comentários com um autor neutro."},
        {"revision_author", "Autor de alteração controlada", C::IDENTIFYING, S::IDENTIFYING,
         "pdf:- office:M pptx:- image:- ocf:M movie:- sound:-",
         {"Office:RevisionAuthor"},
         "Quem fez cada alteração registrada. A limpeza mantém as alterações com um autor neutro."},
        {"mail_merge_source", "Fonte de mala direta", C::IDENTIFYING, S::CONTEXTUAL,
         "pdf:- office:- docx:M image:- ocf:- movie:- sound:-",
         {"Office:MailMergeSource"}, "Caminho ou consulta da lista de destinatários usada na mala direta."},
        {"workbook_path", "Pasta de origem da planilha", C::IDENTIFYING, S::IDENTIFYING,
         "pdf:- office:- xlsx:M image:- ocf:- movie:- sound:-", {"Office:AbsPath"},
         "Pasta em que a planilha foi salva por último."},
        {"document_variable", "Variável do documento", C::IDENTIFYING, S::CONTEXTUAL,
         "pdf:- office:- docx:M image:- ocf:- movie:- sound:-",
         {"Office:DocumentVariable"}, "Valores guardados por modelos e macros dentro do documento."},
        {"printer_settings", "Configurações de impressora", C::IDENTIFYING, S::CONTEXTUAL,
         "pdf:- office:M image:- ocf:M movie:- sound:-",
         {"Office:PrinterSettings"}, "Podem trazer o nome da impressora e de seu servidor."},
        {"custom_xml", "Dados XML personalizados", C::IDENTIFYING, S::CONTEXTUAL,
         "pdf:- office:M image:- ocf:M movie:- sound:-", {"Office:CustomXml"},
         "Propriedades de sistemas de gestão de documentos, com nomes e identificadores."},
        {"digital_signature", "Assinatura digital", C::IDENTIFYING, S::IDENTIFYING,
         "pdf:- office:M image:- ocf:M movie:- sound:-",
         {"Office:DigitalSignature"},
         "Traz o certificado de quem assinou. Uma cópia limpa não é mais a assinada: a assinatura é removida."},
        {"revision_record", "Registro de revisões", C::IDENTIFYING, S::IDENTIFYING,
         "pdf:- office:- pptx:M image:- ocf:- movie:- sound:-",
         {"Office:RevisionRecord"}, "Histórico de alterações com nomes e endereços de quem revisou."},
        {"embedded_document", "Documento incorporado", C::IDENTIFYING, S::CONTEXTUAL,
         "pdf:- office:M image:- ocf:M movie:- sound:-",
         {"Office:EmbeddedDocument"},
         "Propriedades de um documento guardado dentro deste (a planilha de um gráfico, por exemplo)."},
        {"thumbnail", "Miniatura da primeira página", C::DESCRIPTIVE, S::CONTEXTUAL,
         "pdf:- office:- image:- ocf:M movie:- sound:-", {"File:PreviewPNG"},
         "Imagem da primeira página guardada no pacote; pode mostrar o que já foi apagado do documento."},
        {"embedded_image_location", "Imagem incorporada: localização GPS", C::LOCATION, S::IDENTIFYING,
         "pdf:M office:M image:- ocf:M movie:- sound:-",
         {"Picture:Location"}, "Fotos dentro do documento que guardam onde foram tiradas."},
        {"embedded_image_author", "Imagem incorporada: autor e direitos", C::IDENTIFYING, S::IDENTIFYING,
         "pdf:M office:M image:- ocf:M movie:- sound:-",
         {"Picture:Author"}, "Fotos dentro do documento que guardam o nome do autor ou do titular."},
        {"embedded_image_camera", "Imagem incorporada: câmera e número de série", C::IDENTIFYING, S::IDENTIFYING,
         "pdf:M office:M image:- ocf:M movie:- sound:-",
         {"Picture:Camera"}, "Fotos dentro do documento que identificam o aparelho que as fez."},
        {"embedded_image_dates", "Imagem incorporada: datas", C::DATES, S::CONTEXTUAL,
         "pdf:M office:M image:- ocf:M movie:- sound:-", {"Picture:Dates"},
         "Fotos dentro do documento que guardam quando foram feitas ou editadas."},
        {"embedded_image_other", "Imagem incorporada: outros metadados", C::DESCRIPTIVE, S::CONTEXTUAL,
         "pdf:M office:M image:- ocf:M movie:- sound:-",
         {"Picture:Other"}, "XMP, IPTC, comentários e textos guardados nas imagens do documento."},
        {"object_metadata", "Metadados de objetos", C::IDENTIFYING, S::CONTEXTUAL,
         "pdf:M office:- image:- ocf:- movie:- sound:-",
         {"PDF-Doc:ObjectMetadata"}, "XMP e dados privados de editores guardados em páginas, imagens e figuras."},
        {"source_file", "Arquivo de origem", C::IDENTIFYING, S::IDENTIFYING,
         "pdf:M office:- image:- svg:M ocf:- movie:- sound:-",
         {"PDF-Doc:SourceFile", "SVG-sodipodi:Docname", "SVG-inkscape:Export-filename"},
         "Nome ou caminho do arquivo de onde uma figura foi importada."},
        {"object_info", "Propriedades de figuras e objetos", C::IDENTIFYING, S::IDENTIFYING,
         "pdf:M office:- image:- ocf:- movie:- sound:-", {"PDF-Doc:ObjectInfo"},
         "Autor, título e aplicativo guardados em figuras importadas e marcações de conteúdo, fora das "
         "propriedades do documento."},
        {"pdf_signature", "Assinatura do PDF", C::IDENTIFYING, S::IDENTIFYING,
         "pdf:M office:- image:- ocf:- movie:- sound:-", {"PDF-Doc:Signature"},
         "Nome, local, contato e certificado de quem assinou. Uma cópia limpa não é mais a assinada: o campo "
         "fica, a assinatura é removida."},
        // Found anywhere outside the document's text; removed where they are
        // metadata, kept (and the copy partial) where they are content.
        {"hidden_path", "Caminho guardado no documento", C::IDENTIFYING, S::IDENTIFYING,
         "pdf:- office:M image:- ocf:M movie:- sound:-", {"Office:HiddenPath", "PDF-Doc:HiddenPath"},
         "Caminho, pasta de usuário ou endereço de arquivo guardado em atributos, configurações ou dados internos "
         "do documento.", T::KeptAsContent},
        {"email_address", "Endereço de e-mail", C::IDENTIFYING, S::IDENTIFYING,
         "pdf:- office:- image:- ocf:- movie:- sound:-", {"Office:Email", "PDF-Doc:Email"},
         "E-mail guardado fora do texto do documento: pessoas, comentários, configurações, vínculos.",
         T::KeptAsContent},
        {"unstripped_picture", "Imagem incorporada com metadados mantidos", C::IDENTIFYING, S::CONTEXTUAL,
         "pdf:- office:- image:- ocf:- movie:- sound:-", {"Picture:Unstripped"},
         "Imagem em formato que a limpeza não reescreve (TIFF, GIF, WebP, HEIC…) e que guarda metadados; "
         "continua no documento e deve ser revista.", T::ShownOnly},
        {"embedded_media", "Arquivo incorporado: metadados", C::IDENTIFYING, S::IDENTIFYING,
         "pdf:M office:M image:- ocf:M movie:- sound:-", {"Member:Metadata"},
         "Vídeos, sons e documentos guardados dentro deste, com os metadados de cada um (autor, local, aparelho). "
         "A limpeza limpa cada um pelas regras do seu formato."},
        {"unopened_package", "Documento incorporado não aberto", C::IDENTIFYING, S::CONTEXTUAL,
         "pdf:- office:- image:- ocf:- movie:- sound:-", {"Office:UnopenedPackage"},
         "Documento guardado dentro deste que não pôde ser aberto para limpeza; continua como está e deve ser "
         "revisto.", T::ShownOnly},
        {"kept_content", "Conteúdo que permanece", C::DESCRIPTIVE, S::CONTEXTUAL,
         "pdf:- office:- image:- ocf:- movie:- sound:-", {"Office:KeptContent"},
         "O texto de comentários, alterações controladas e anotações do apresentador continua no documento: é "
         "conteúdo. A limpeza remove os nomes de quem os escreveu.", T::ShownOnly},
        // Shown but never removed: taking them out would change the content.
        {"external_link", "Vínculo externo", C::IDENTIFYING, S::IDENTIFYING,
         "pdf:- office:- image:- ocf:- movie:- sound:-", {"Office:ExternalLink", "SVG:ExternalLink"},
         "Aponta para um arquivo desta máquina ou da rede; continua no documento e deve ser revisto.", T::ShownOnly},
        {"embedded_object", "Objeto incorporado", C::IDENTIFYING, S::CONTEXTUAL,
         "pdf:- office:- image:- ocf:- movie:- sound:-",
         {"Office:EmbeddedObject"},
         "Objeto OLE, macro ou controle que pode guardar nomes e caminhos; continua no documento.", T::ShownOnly},
        {"embedded_file", "Arquivo anexado", C::IDENTIFYING, S::IDENTIFYING,
         "pdf:- office:- image:- ocf:- movie:- sound:-", {"PDF-Doc:EmbeddedFile"},
         "Arquivo anexado ao PDF, com seu nome e datas; continua no documento e deve ser revisto.", T::ShownOnly},
        {"gps_position", "Localização (GPS)", C::LOCATION, S::IDENTIFYING,
         "pdf:- office:- image:M ocf:- movie:M sound:-",
         {"Composite:GPSPosition", "GPS:GPSLatitude", "GPS:GPSLongitude", "GPS:GPSLatitudeRef",
          "GPS:GPSLongitudeRef", "XMP-exif:GPSLatitude", "XMP-exif:GPSLongitude", "Composite:GPSLatitude",
          "Composite:GPSLongitude", "Keys:GPSCoordinates", "UserData:GPSCoordinates", "ItemList:GPSCoordinates",
          "UserData:LocationInformation"},
         "Pode revelar onde a foto foi tirada."},
        {"timed_metadata", "Faixa de dados do vídeo (GPS, sensores)", C::LOCATION, S::IDENTIFYING,
         "pdf:- office:- image:- ocf:- movie:M sound:-", {"Movie:TimedMetadata"},
         "Câmeras de ação, drones e celulares gravam posição GPS, velocidade, orientação e número de série como uma "
         "faixa própria do vídeo. A limpeza remove essas faixas; imagem e som ficam intactos."},
        {"location_name", "Local (cidade, estado, país)", C::LOCATION, S::IDENTIFYING,
         "pdf:- office:- image:M ocf:- movie:M sound:-",
         {"IPTC:City", "IPTC:Sub-location", "IPTC:Province-State", "IPTC:Country-PrimaryLocationName",
          "IPTC:Country-PrimaryLocationCode", "XMP-photoshop:City", "XMP-photoshop:State", "XMP-photoshop:Country",
          "XMP-iptcCore:Location", "XMP-iptcCore:CountryCode", "Keys:LocationName", "UserData:LocationName",
          "Keys:LocationBody", "Keys:LocationNote"},
         "Nome do lugar onde a foto foi feita: bairro, cidade, estado ou país."},
        {"gps_altitude", "Altitude (GPS)", C::LOCATION, S::IDENTIFYING, "pdf:- office:- image:M ocf:- movie:M sound:-",
         {"GPS:GPSAltitude", "GPS:GPSAltitudeRef", "Composite:GPSAltitude", "XMP-exif:GPSAltitude",
          "Composite:GPSAltitudeRef"},
         "Pode complementar a localização onde a foto foi tirada."},
        {"gps_other", "Outros dados de GPS", C::LOCATION, S::CONTEXTUAL, "pdf:- office:- image:M ocf:- movie:M sound:-",
         {"GPS:GPSVersionID", "GPS:GPSTimeStamp", "GPS:GPSDateStamp", "Composite:GPSDateTime", "GPS:GPSSpeed",
          "GPS:GPSSpeedRef", "GPS:GPSImgDirection", "GPS:GPSImgDirectionRef", "GPS:GPSDestBearing",
          "GPS:GPSDestBearingRef", "GPS:GPSHPositioningError", "GPS:GPSProcessingMethod", "GPS:GPSMapDatum",
          "GPS:GPSDOP", "GPS:GPSSatellites", "GPS:GPSStatus", "GPS:GPSMeasureMode"},
         "Informações adicionais de posicionamento e horário do GPS."},
        {"create_date", "Data de criação", C::DATES, S::CONTEXTUAL, "pdf:M office:M image:M ocf:M movie:M sound:M",
         in_media_groups({"PDF:CreateDate", "XMP-xmp:CreateDate", "XML:CreateDate", "ExifIFD:CreateDate",
          "ExifIFD:DateTimeOriginal", "PNG:CreationTime", "XMP-photoshop:DateCreated",
          "XMP-exif:DateTimeOriginal", "Composite:SubSecCreateDate", "Composite:SubSecDateTimeOriginal",
          "XMP-xmp:DateCreated", "XMP-cc:WorkDate", "XMP-meta:Creation-date", "XML-dc:Date",
          // A sound file's year and date, which ExifTool joins as the MP3's date of origin.
          "Composite:DateTimeOriginal"},
         {"ContentCreateDate", "CreationDate", "CreateDate", "DateTimeOriginal", "DateCreated", "Year", "Date",
          "RecordingTime", "OriginalReleaseTime", "ReleaseTime"}),
         "Data associada à criação do arquivo."},
        {"modify_date", "Data de modificação", C::DATES, S::CONTEXTUAL,
         "pdf:M office:M image:M ocf:M movie:M sound:M",
         {"PDF:ModifyDate", "XMP-xmp:ModifyDate", "XML:ModifyDate", "IFD0:ModifyDate",
          "Composite:SubSecModifyDate", "PNG:ModifyDate", "XMP-tiff:DateTime", "XMP-dc:Date"},
         "Data associada à última alteração do arquivo."},
        {"movie_header_date", "Data do cabeçalho do vídeo", C::DATES, S::CONTEXTUAL,
         "pdf:- office:- image:- ocf:- movie:M sound:-",
         {"QuickTime:CreateDate", "QuickTime:ModifyDate", "*:TrackCreateDate", "*:TrackModifyDate",
          "*:MediaCreateDate", "*:MediaModifyDate"},
         "Quando o vídeo e cada uma de suas faixas foram gravados ou alterados. O formato exige esses campos: a "
         "limpeza não os apaga, grava neles zero, que quer dizer sem data."},
        {"metadata_date", "Data dos metadados", C::DATES, S::CONTEXTUAL,
         "pdf:M office:- image:M ocf:- movie:- sound:-", {"XMP-xmp:MetadataDate"},
         "Data em que os metadados foram atualizados pela última vez."},
        {"last_printed", "Última impressão", C::DATES, S::CONTEXTUAL,
         "pdf:- office:M image:- ocf:M movie:- sound:-", {"XML:LastPrinted", "XMP-meta:Print-date"},
         "Data em que o documento foi impresso pela última vez."},
        {"revision", "Número de revisão", C::DATES, S::CONTEXTUAL,
         "pdf:- office:M image:- ocf:M movie:- sound:-", {"XML:RevisionNumber", "XMP-meta:Editing-cycles"},
         "Quantas vezes o documento foi salvo; sugere histórico de edição."},
        {"total_edit_time", "Tempo total de edição", C::DATES, S::CONTEXTUAL,
         "pdf:- office:M image:- ocf:M movie:- sound:-", {"XML:TotalEditTime", "XMP-meta:Editing-duration"},
         "Tempo acumulado de edição registrado pelo aplicativo."},
        {"subsec_time", "Fração de segundo das datas", C::DATES, S::CONTEXTUAL,
         "pdf:- office:- image:M ocf:- movie:- sound:-",
         {"ExifIFD:SubSecTime", "ExifIFD:SubSecTimeOriginal", "ExifIFD:SubSecTimeDigitized",
          "ExifIFD:OffsetTime", "ExifIFD:OffsetTimeOriginal", "ExifIFD:OffsetTimeDigitized"},
         "Detalhe técnico das datas registradas pela câmera."},
        // A book's title is what every reader lists it by: it stays.
        {"title", "Título", C::DESCRIPTIVE, S::CONTEXTUAL, "pdf:W office:W image:M ocf:M epub:- movie:M sound:M",
         in_media_groups({"PDF:Title", "XMP-dc:Title", "XML:Title", "PNG:Title", "IPTC:ObjectName", "IPTC:Headline",
          "XMP-photoshop:Headline", "SVG:Title", "XMP-cc:WorkTitle", "XML-dc:Title"}, {"Title", "Name", "Subtitle"}),
         "Título atribuído ao documento."},
        {"subject", "Assunto", C::DESCRIPTIVE, S::CONTEXTUAL, "pdf:W office:W image:M ocf:M movie:- sound:-",
         {"PDF:Subject", "XMP-dc:Description", "XML:Subject"}, "Assunto atribuído ao documento."},
        {"description", "Descrição", C::DESCRIPTIVE, S::CONTEXTUAL, "pdf:- office:W image:M ocf:M movie:M sound:M",
         in_media_groups({"XML:Description", "IFD0:ImageDescription", "PNG:Description", "IPTC:Caption-Abstract",
          "SVG:Desc",
          "XMP-cc:WorkDescription", "XML-dc:Description"}, {"Description", "LongDescription", "Synopsis"}),
         "Descrição livre do conteúdo."},
        {"keywords", "Palavras-chave", C::DESCRIPTIVE, S::CONTEXTUAL, "pdf:W office:W image:M ocf:M movie:M sound:M",
         in_media_groups({"PDF:Keywords", "XMP-pdf:Keywords", "XMP-dc:Subject", "XML:Keywords", "IPTC:Keywords",
          "XMP-cc:WorkSubject",
          "XMP-meta:Keyword", "XML-dc:Subject"}, {"Keywords"}),
         "Termos atribuídos ao documento para busca ou classificação."},
        {"category", "Categoria", C::DESCRIPTIVE, S::CONTEXTUAL,
         "pdf:- office:M image:- ocf:M movie:- sound:-", {"XML:Category", "XML:ContentStatus"},
         "Categoria atribuída ao documento."},
        {"rating", "Avaliação", C::DESCRIPTIVE, S::CONTEXTUAL, "pdf:- office:- image:M ocf:- movie:M sound:M",
         {"XMP-xmp:Rating", "IFD0:Rating", "IFD0:RatingPercent"},
         "Nota atribuída ao arquivo em aplicativos de fotos."},
        // What a song or a recording says of itself beyond its title and artist.
        {"album", "Álbum, faixa e gênero", C::DESCRIPTIVE, S::CONTEXTUAL,
         "pdf:- office:- image:- ocf:- movie:M sound:M",
         in_media_groups({}, {"Album", "Genre", "Track", "TrackNumber", "PartOfSet", "DiscNumber", "Grouping",
                              "Product", "ContentGroupDescription", "Show", "Season", "Episode"}),
         "Álbum, faixa, gênero e agrupamento atribuídos à gravação."},
        {"lyrics", "Letra", C::DESCRIPTIVE, S::CONTEXTUAL, "pdf:- office:- image:- ocf:- movie:M sound:M",
         in_media_groups({}, {"Lyrics", "UnsynchronizedLyrics", "SynchronizedLyricText"}),
         "Letra guardada junto da música; pode trazer anotações de quem a transcreveu."},
        {"attached_picture", "Imagem anexada (capa)", C::DESCRIPTIVE, S::CONTEXTUAL,
         "pdf:- office:- image:- ocf:- movie:M sound:M",
         in_media_groups({"FLAC:Picture", "FLAC:PictureDescription"}, {"Picture", "CoverArt", "PictureDescription"}),
         "Capa ou foto guardada no arquivo de som ou vídeo; a imagem pode ter seus próprios metadados."},
        // Field recorders sign their files in the broadcast chunk.
        {"recording_device", "Gravador e origem", C::IDENTIFYING, S::IDENTIFYING,
         "pdf:- office:- image:- ocf:- movie:- sound:M",
         {"RIFF:Originator", "RIFF:OriginatorReference", "RIFF:CodingHistory", "RIFF:BWF_UMID"},
         "Nome, referência e identificador que o gravador ou a emissora registraram; podem identificar o aparelho."},
        {"mime_type", "Tipo (MIME)", C::TECHNICAL, S::TECHNICAL_ONLY,
         "pdf:- office:- image:- ocf:- movie:- sound:-", {"File:MIMEType"},
         "Informação técnica usada para identificar o tipo do arquivo.", T::NotEscalated},
        {"file_type", "Tipo de arquivo", C::TECHNICAL, S::TECHNICAL_ONLY,
         "pdf:- office:- image:- ocf:- movie:- sound:-", {"File:FileType"},
         "Formato detectado pelo conteúdo do arquivo.", T::NotEscalated},
        {"file_size", "Tamanho", C::TECHNICAL, S::TECHNICAL_ONLY,
         "pdf:- office:- image:- ocf:- movie:- sound:-", {"System:FileSize"},
         "Tamanho do arquivo em disco.", T::NotEscalated},
        {"pdf_version", "Versão do PDF", C::TECHNICAL, S::TECHNICAL_ONLY,
         "pdf:- office:- image:- ocf:- movie:- sound:-", {"PDF:PDFVersion"},
         "Versão do formato PDF em que o arquivo foi gravado.", T::NotEscalated},
        {"linearized", "Otimizado para web", C::TECHNICAL, S::TECHNICAL_ONLY,
         "pdf:- office:- image:- ocf:- movie:- sound:-", {"PDF:Linearized"},
         "Indica se o PDF está preparado para carregamento progressivo.", T::NotEscalated},
        {"page_count", "Páginas", C::TECHNICAL, S::TECHNICAL_ONLY, "pdf:- office:- image:- ocf:- movie:- sound:-",
         {"PDF:PageCount", "XML:Pages", "XML:Slides", "XML:Notes", "XML:HiddenSlides"},
         "Quantidade de páginas ou slides.", T::NotEscalated},
        {"word_count", "Contagem de conteúdo", C::TECHNICAL, S::TECHNICAL_ONLY,
         "pdf:- office:- image:- ocf:- movie:- sound:-",
         {"XML:Words", "XML:Characters", "XML:CharactersWithSpaces", "XML:Lines", "XML:Paragraphs",
          "XMP-meta:Document-statisticPage-count", "XMP-meta:Document-statisticParagraph-count",
          "XMP-meta:Document-statisticWord-count", "XMP-meta:Document-statisticCharacter-count",
          "XMP-meta:Document-statisticTable-count", "XMP-meta:Document-statisticImage-count",
          "XMP-meta:Document-statisticObject-count", "XMP-meta:Document-statisticCell-count",
          "XMP-meta:Document-statisticNon-whitespace-character-count"},
         "Uma das contagens do conteúdo (palavras, caracteres, linhas, parágrafos…).", T::NotEscalated},
        {"app_version", "Versão do aplicativo", C::TECHNICAL, S::TECHNICAL_ONLY,
         "pdf:- office:- image:- ocf:- movie:- sound:-",
         {"XML:AppVersion", "XML:DocSecurity", "XML:ScaleCrop", "XML:LinksUpToDate", "XML:SharedDoc",
          "XML:HyperlinksChanged"},
         "Dado que o aplicativo grava ao salvar (versão, proteção, estado dos vínculos…).", T::NotEscalated},
        {"image_size", "Dimensões", C::TECHNICAL, S::TECHNICAL_ONLY, "pdf:- office:- image:- ocf:- movie:- sound:-",
         {"Composite:ImageSize", "Composite:Megapixels", "File:ImageWidth", "File:ImageHeight",
          "PNG:ImageWidth", "PNG:ImageHeight", "ExifIFD:ExifImageWidth", "ExifIFD:ExifImageHeight"},
         "Um dos tamanhos da imagem (largura, altura, megapixels).", T::NotEscalated},
        {"color", "Cor e codificação", C::TECHNICAL, S::TECHNICAL_ONLY,
         "pdf:- office:- image:- ocf:- movie:- sound:-",
         {"File:ColorComponents", "File:EncodingProcess", "File:BitsPerSample", "File:YCbCrSubSampling",
          "ExifIFD:ColorSpace", "PNG:BitDepth", "PNG:ColorType", "PNG:Compression", "PNG:Filter",
          "PNG:Interlace", "PNG:SRGBRendering", "PNG:Gamma", "JFIF:JFIFVersion", "JFIF:ResolutionUnit",
          "JFIF:XResolution", "JFIF:YResolution", "IFD0:XResolution", "IFD0:YResolution",
          "IFD0:ResolutionUnit", "IFD0:YCbCrPositioning", "ExifIFD:ExifVersion", "ExifIFD:FlashpixVersion",
          "ExifIFD:ComponentsConfiguration", "File:ExifByteOrder", "InteropIFD:InteropIndex",
          "InteropIFD:InteropVersion"},
         "Dado técnico de cor, resolução, compressão ou codificação da imagem.", T::NotEscalated},
        {"color_profile", "Perfil de cor (ICC)", C::TECHNICAL, S::TECHNICAL_ONLY,
         "pdf:- office:- image:- ocf:- movie:- sound:-",
         {"ICC_Profile:ProfileDescription", "ICC-header:ProfileDescription"},
         "Perfil de cor incorporado; preservado para manter a aparência da imagem.", T::NotEscalated},
        {"orientation", "Orientação", C::TECHNICAL, S::TECHNICAL_ONLY,
         "pdf:- office:- image:- ocf:- movie:- sound:-", {"IFD0:Orientation"},
         "Rotação a aplicar ao exibir a imagem; preservada para manter a aparência.", T::NotEscalated},
        {"encoding_library", "Biblioteca de codificação", C::TECHNICAL, S::TECHNICAL_ONLY,
         "pdf:- office:- image:- ocf:- movie:- sound:-",
         // The Vorbis vendor string and LAME's name in the first frame of an MP3 are part of the sound
         // stream, not tags: every encoder of the kind writes them, and they stay.
         {"Vorbis:Vendor", "MPEG:Encoder"},
         "Nome e versão da biblioteca que codificou o som; faz parte do cabeçalho do fluxo e permanece na cópia.",
         T::NotEscalated},
        // Films and sound: the container, its tracks and how they are encoded.
        {"media_format", "Formato de som e vídeo", C::TECHNICAL, S::TECHNICAL_ONLY,
         "pdf:- office:- image:- ocf:- movie:- sound:-",
         {"*:Duration", "*:TrackDuration", "*:MediaDuration", "*:AudioBitrate", "*:AvgBitrate", "*:AverageBitrate",
          "*:MaxBitrate", "*:NominalBitrate", "*:SampleRate", "*:AudioSampleRate", "*:AudioChannels",
          "*:NumChannels", "*:Channels", "*:ChannelMode", "*:AudioBitsPerSample", "*:SampleSize", "*:AudioFormat",
          "*:Encoding", "*:AudioLayer", "*:MPEGAudioVersion", "*:Emphasis", "*:IntensityStereo", "*:MSStereo",
          "*:CopyrightFlag", "*:OriginalMedia", "*:ID3Size", "*:AvgBytesPerSec", "*:NumSampleFrames",
          "*:BlockSizeMin", "*:BlockSizeMax", "*:FrameSizeMin", "*:FrameSizeMax", "*:TotalSamples", "*:MD5Signature",
          "*:VorbisVersion", "*:OpusVersion", "*:OutputGain", "*:CompressorID", "*:CompressorName",
          "*:VideoFrameRate", "*:Rotation", "*:PixelAspectRatio", "*:SourceImageWidth", "*:SourceImageHeight",
          "*:GraphicsMode", "*:OpColor", "*:MatrixStructure", "*:BufferSize", "*:MajorBrand", "*:MinorVersion",
          "*:CompatibleBrands", "*:MovieHeaderVersion", "*:TrackHeaderVersion", "*:MediaHeaderVersion",
          "*:TimeScale", "*:MediaTimeScale", "*:PreferredRate", "*:PreferredVolume", "*:PreviewTime",
          "*:PreviewDuration", "*:PosterTime", "*:SelectionTime", "*:SelectionDuration", "*:CurrentTime",
          "*:NextTrackID", "*:TrackID", "*:TrackLayer", "*:TrackVolume", "*:Balance", "*:MediaLanguageCode",
          "*:HandlerType", "*:HandlerDescription", "*:HandlerVendorID", "*:MediaDataSize", "*:MediaDataOffset",
          "*:PictureMIMEType", "*:PictureType", "*:PictureWidth", "*:PictureHeight", "*:PictureBitsPerPixel",
          "*:PictureIndexedColors", "*:PictureLength", "*:TimeReference", "*:BWFVersion"},
         "Informações técnicas do contêiner, das faixas e da codificação do som e do vídeo.", T::NotEscalated},
        {"zip_info", "Estrutura do pacote", C::TECHNICAL, S::TECHNICAL_ONLY,
         "pdf:- office:- image:- ocf:- movie:- sound:-",
         {"ZIP:ZipRequiredVersion", "ZIP:ZipBitFlag", "ZIP:ZipCompression", "ZIP:ZipModifyDate", "ZIP:ZipCRC",
          "ZIP:ZipCompressedSize", "ZIP:ZipUncompressedSize", "ZIP:ZipFileName"},
         "Informações técnicas do contêiner ZIP do documento Office.", T::NotEscalated},
    };
    // Returned by reference, so reading the rows does not copy their tag vectors.
    return table;
}
// clang-format on

constexpr FieldPolicy RW{true, true, true, 255};
// Differs from RW in the third flag alone, the one that separates letter M, removable only, from
// letter W, removable and editable.
constexpr FieldPolicy RM{true, true, false, 255};

// Turns a row's policy string into a map from format to policy, in two passes: the first reads the
// items and notes a letter for each format they reach, the second walks over all known formats and
// picks the letter that counts. The key is used only in the error messages, so that a faulty row
// can be found.
std::map<Format, FieldPolicy> parse_policies(const char* key, std::string_view text) {
    // Kept apart so that a format's own letter wins wherever it stands in the string: "office:M
    // pptx:-" and "pptx:- office:M" mean the same. With a single map the later item would win.
    // Family letters are stored already spread over the formats of the family.
    std::map<Format, char> family_letters, format_letters;
    // Names read so far, to catch a repeated one. The views point into the policy string, which
    // outlives this call.
    std::set<std::string_view> seen;
    // Cuts one item off the front in each round. In "pdf:W office:M" the first round takes "pdf:W"
    // and leaves "office:M"; the second finds no space, takes the rest and leaves an empty text,
    // which ends the loop. Two spaces in a row produce an empty item, which is refused below like
    // other malformed ones.
    while (!text.empty()) {
        auto space = text.find(' ');
        std::string_view item = text.substr(0, space);
        text = space == std::string_view::npos ? std::string_view() : text.substr(space + 1);
        auto colon = item.find(':');
        // Without a colon this is the whole item, which then fails for want of a letter even if
        // the name is a known one.
        std::string_view name = item.substr(0, colon);
        // Exactly one character may follow the colon. "pdf:W" has its colon at 3 and a size of 5,
        // so 3 + 2 fits and the letter is W; "pdf:", "pdf:WM" and "pdf" all yield the question
        // mark, which the check below turns down.
        char letter = colon == std::string_view::npos || colon + 2 != item.size() ? '?' : item[colon + 1];
        // Set as soon as one format answers to the name, be it as its family or as its own value.
        bool known = false;
        // Walks over all formats without stopping at the first hit, since a family name has to
        // reach each of its members. In this way a format newly added to FORMAT_ROWS inherits its
        // family's letter with no change to the rows here.
        for (const auto& r : FORMAT_ROWS()) {
            if (family_value(r.writer) == name) family_letters[r.format] = letter, known = true;
            // A family of one format ("pdf") is named once, as the family.
            if (r.value == name && family_value(r.writer) != name) format_letters[r.format] = letter, known = true;
        }
        // The order of the tests matters little for the result, as each of them ends in the same
        // exception: a name nobody knows, a name given twice, or a letter other than W, M and the
        // dash. The message quotes the item and the row's key. These are mistakes in the table
        // itself, hence a logic_error.
        if (!known || !seen.insert(name).second || (letter != 'W' && letter != 'M' && letter != '-'))
            throw std::logic_error(std::string("bad policy '") + std::string(item) + "' of " + key);
    }
    // Holds entries only for formats where something may be done; a dash leaves the format out of
    // the map altogether.
    std::map<Format, FieldPolicy> out;
    for (const auto& r : FORMAT_ROWS()) {
        auto it = format_letters.count(r.format) ? format_letters.find(r.format) : family_letters.find(r.format);
        if (it == family_letters.end()) throw std::logic_error(std::string("a format has no policy in ") + key);
        if (it->second == 'W') out.emplace(r.format, RW);
        if (it->second == 'M') out.emplace(r.format, RM);
    }
    return out;
}

// The finished registry with its three ways in. The maps point into the `registry` vector beside
// them, so a copy of an Index would still point into the original; it is built in place by
// `index()` and handed out only by reference. The std::less<> comparators let the maps be searched
// with a string_view, without making a string for each lookup.
struct Index {
    // Owns the capabilities. It must not grow once the maps are filled, because a reallocation
    // would leave their pointers dangling.
    std::vector<MetadataCapability> registry;
    // One entry per row, under its key.
    std::map<std::string, const MetadataCapability*, std::less<>> by_key;
    // Full tags, "Group:Name", including those made by `in_media_groups`.
    std::map<std::string, const MetadataCapability*, std::less<>> by_tag;
    // Tags written "*:Name" in the rows, stored without the "*:" so that they can be compared with
    // the part of a raw tag after its colon.
    std::map<std::string, const MetadataCapability*, std::less<>> by_bare_tag;

    // Works in two separate loops on purpose: first the vector is completed, then the addresses of
    // its elements are taken. Merging them would let a later push_back move elements the maps
    // already point to. An exception from here leaves the static in `index()` unbuilt, so the next
    // call tries again and fails in the same way.
    Index() {
        // The braces follow the member order of MetadataCapability, not that of Row: the
        // description goes third here. Each policy string is parsed at this point, so an error in
        // one is found on the first use of the registry, whichever row was wanted.
        for (const Row& r : rows())
            registry.push_back({r.key, r.label, r.description, r.category, r.sensitivity, r.tags,
                                parse_policies(r.key, r.policies), r.treatment});
        // The reference is essential: `&cap` has to be the address of the element in the vector,
        // and a loop variable held by value would give the address of a copy that dies with the
        // round.
        for (const auto& cap : registry) {
            // emplace does not overwrite and reports whether it inserted, so a second row with the
            // same key is noticed here instead of silently losing its policies.
            if (!by_key.emplace(cap.key, &cap).second) throw std::logic_error("duplicate key " + cap.key);
            // Unlike keys, repeated tags raise no error: emplace keeps the first entry, so a tag
            // listed in two rows belongs to the one nearer the top of the table.
            for (const auto& tag : cap.tags) {
                // With a start position of 0, rfind can match only at the very beginning, which
                // makes this a prefix test. "*:Duration" is filed as "Duration" among the bare
                // names; a tag such as "PDF:Title" is filed whole.
                if (tag.rfind("*:", 0) == 0)
                    by_bare_tag.emplace(tag.substr(2), &cap);
                else
                    by_tag.emplace(tag, &cap);
            }
        }
    }
};

const Index& index() {
    // Initialised once, on first use, and the language guards this against several threads
    // arriving together. Later calls only read, so the functions below need no lock of their own.
    static const Index built;
    return built;
}

}  // namespace

// The capabilities in the order of the rows. The vector is the one the maps point into, hence the
// constant reference.
const std::vector<MetadataCapability>& REGISTRY() { return index().registry; }

// Tags that describe the reading of the file, its place on the disk or fixed words of a format,
// and not something a person put there. They are full names, compared exactly. `is_ignored` goes
// further than this list for the System group, so callers that want the whole rule should ask it
// and not search here.
const std::set<std::string, std::less<>>& IGNORED_TAGS() {
    // The transparent comparator allows the string_view search in `is_ignored`. "System:FileSize"
    // is deliberately absent: it is the tag of the file_size row, and an entry here would hide
    // that field.
    static const std::set<std::string, std::less<>> tags = {
        "SourceFile",
        "ExifTool:Error",
        "ExifTool:Warning",
        "ExifTool:ExifToolVersion",
        "System:FileName",
        "System:Directory",
        "System:FileAccessDate",
        "System:FileCreateDate",
        "System:FileModifyDate",
        "System:FileInodeChangeDate",
        "System:FilePermissions",
        "File:CurrentIPTCDigest",
        "File:FileTypeExtension",
        "XMP-x:XMPToolkit",
        // The address of the stylesheet the OpenDocument standard defines
        // for its metadata, on every meta.xml LibreOffice writes.
        "XMP-grddl:Transformation",
        // The fixed kind of an OpenDocument's template and reload links.
        "XMP-meta:TemplateType",
        "XMP-meta:TemplateActuate",
        "XMP-meta:Auto-reloadType",
        "XMP-meta:Auto-reloadActuate",
        // The kind of a user-defined field's value ("string", "float"): a
        // word of the format's vocabulary, in every settings part.
        "XMP-meta:User-definedValue-type",
    };
    return tags;
}

namespace {

// Collects the keys of the rows with one treatment, so a row joins or leaves the sets below by its
// treatment alone and no second list has to be kept in step. The keys are copied into the set,
// which is sorted by text and no longer follows the order of the table.
std::set<std::string, std::less<>> keys_treated(Treatment treatment) {
    std::set<std::string, std::less<>> keys;
    // The first call may build the whole index here, and so may throw for a faulty row.
    for (const auto& cap : REGISTRY())
        if (cap.treatment == treatment) keys.insert(cap.key);
    return keys;
}

}  // namespace

// Keys of the fields that are displayed but left in the file, such as external_link and
// embedded_file. Their rows carry a dash for each family, and a row added with this treatment
// should do the same, or it would claim to be removable as well.
const std::set<std::string, std::less<>>& SHOWN_ONLY_KEYS() {
    // Computed once and kept, since the registry does not change after it is built.
    static const auto keys = keys_treated(Treatment::ShownOnly);
    return keys;
}

// Keys of the fields that may be metadata in one place and content in another: hidden_path and
// email_address. This does not exclude removal: hidden_path has the letter M for Office and OCF
// documents, whereas email_address has a dash throughout, so the policy has to be asked
// separately.
const std::set<std::string, std::less<>>& KEPT_AS_CONTENT_KEYS() {
    static const auto keys = keys_treated(Treatment::KeptAsContent);
    return keys;
}

// Tells from the group alone whether a tag is one of films and sound; the name after the colon
// plays no part, and the tag need not belong to a row. "FLAC:Picture" and "QuickTime:Duration"
// qualify, "Composite:DateTimeOriginal" and "MPEG:Encoder" do not, as neither group list names
// Composite or MPEG.
bool is_media_tag(std::string_view raw_tag) {
    // Without a colon, find returns npos and substr yields the whole tag, which the next line
    // recognises by its equal length.
    std::string_view group = raw_tag.substr(0, raw_tag.find(':'));
    // A name without a group says nothing about its origin, so a bare "RIFF" is not a media tag
    // even though a group has that name.
    if (group.size() == raw_tag.size()) return false;
    // Although MEDIA_GROUPS holds plain C strings, each is compared with a string_view, hence by
    // content and not by address. The comparison covers the whole group and respects case:
    // "ID3v2_3" is found, a shorter "ID3v2" would not be.
    return std::find(std::begin(MEDIA_GROUPS), std::end(MEDIA_GROUPS), group) != std::end(MEDIA_GROUPS) ||
           std::find(std::begin(OTHER_MEDIA_GROUPS), std::end(OTHER_MEDIA_GROUPS), group) !=
               std::end(OTHER_MEDIA_GROUPS);
}

// Two rules in one: the explicit list, and then the System group as a whole except for the file's
// size. The second catches System tags that the list does not name, so a new one stays hidden
// without a change here.
bool is_ignored(std::string_view raw_tag) {
    if (IGNORED_TAGS().count(raw_tag)) return true;
    std::string_view group = raw_tag.substr(0, raw_tag.find(':'));
    // The exception must match the tag in the file_size row. If that row ever takes its size from
    // another System tag, this line has to follow, or the field would vanish as ignored.
    return group == "System" && raw_tag != "System:FileSize";
}

// Finds the capability of a raw tag without regard to the file's format, going from the specific
// to the general. The result points into the static index, so the caller must not delete it and
// has to be ready for null when no row covers the tag.
const MetadataCapability* lookup(std::string_view raw_tag) {
    const Index& idx = index();
    // A full tag decides at once. This is what keeps "QuickTime:CreateDate" in movie_header_date,
    // where the date is zeroed and not deleted, while "ItemList:CreateDate" goes to create_date
    // through the tags made for the media groups.
    if (auto it = idx.by_tag.find(raw_tag); it != idx.by_tag.end()) return it->second;
    auto colon = raw_tag.find(':');
    // A bare name needs a group in front of it: "QuickTime:Duration" reaches media_format, but
    // "Duration" by itself is not looked up and counts as unknown.
    if (colon == std::string_view::npos) return nullptr;
    // Only the part after the first colon is compared, with its case. No group is excluded here,
    // so a "*:Name" entry should use a name that means the same wherever it occurs; where one
    // group differs, a full tag in the right row overrides it.
    if (auto it = idx.by_bare_tag.find(raw_tag.substr(colon + 1)); it != idx.by_bare_tag.end()) return it->second;
    return nullptr;
}

namespace {

// ExifTool reads an Office package's core properties, and an OpenDocument's
// meta.xml, as XMP: there dc:subject
// is the document's subject and dc:description its description, not the
// keywords and the subject they stand for in a PDF's or a picture's XMP.
// writer | raw tag | key
constexpr std::tuple<Writer, std::string_view, std::string_view> FORMAT_TAGS[] = {
    {Writer::Ooxml, "XMP-dc:Subject", "subject"},
    {Writer::Ooxml, "XMP-dc:Description", "description"},
    {Writer::Ocf, "XMP-dc:Subject", "subject"},
    {Writer::Ocf, "XMP-dc:Description", "description"},
};

}  // namespace

// The variant to use when the format is known, because two Dublin Core tags change their meaning
// with it. "XMP-dc:Subject" is the subject row for a format written by Ooxml or Ocf and the
// keywords row elsewhere; "XMP-dc:Description" is the description row there and the subject row
// elsewhere. Asking the other overload for such a file would apply the wrong row's label and
// policy.
const MetadataCapability* lookup(std::string_view raw_tag, Format fmt) {
    // Both the tag and the writer have to agree, and the first such entry ends the search. The key
    // is resolved through `capability`, so a key misspelled in FORMAT_TAGS would surface as null,
    // not as an error when the registry is built.
    for (const auto& [writer, tag, key] : FORMAT_TAGS)
        if (tag == raw_tag && format_row(fmt).writer == writer) return capability(key);
    // For other tags and formats the table's own assignment holds, bare names included.
    return lookup(raw_tag);
}

namespace {

// clang-format off
// What each technical fact is, by the tag's name without its group.
// tag | label
constexpr std::pair<std::string_view, std::string_view> TECHNICAL_LABELS[] = {
    {"Words", "Palavras"}, {"Characters", "Caracteres"}, {"CharactersWithSpaces", "Caracteres com espaços"},
    {"Lines", "Linhas"}, {"Paragraphs", "Parágrafos"},
    {"Pages", "Páginas"}, {"Slides", "Slides"}, {"Notes", "Páginas de anotações"}, {"HiddenSlides", "Slides ocultos"},
    {"Document-statisticPage-count", "Páginas"}, {"Document-statisticParagraph-count", "Parágrafos"},
    {"Document-statisticWord-count", "Palavras"}, {"Document-statisticCharacter-count", "Caracteres"},
    {"Document-statisticTable-count", "Tabelas"}, {"Document-statisticImage-count", "Imagens"},
    {"Document-statisticObject-count", "Objetos"}, {"Document-statisticCell-count", "Células"},
    {"Document-statisticNon-whitespace-character-count", "Caracteres sem espaços"},
    {"ImageWidth", "Largura"}, {"ImageHeight", "Altura"}, {"ExifImageWidth", "Largura (EXIF)"},
    {"ExifImageHeight", "Altura (EXIF)"}, {"Megapixels", "Megapixels"},
    {"BitsPerSample", "Bits por amostra"}, {"ColorComponents", "Componentes de cor"},
    {"EncodingProcess", "Codificação"}, {"YCbCrSubSampling", "Subamostragem de cor"}, {"ColorSpace", "Espaço de cor"},
    {"BitDepth", "Profundidade de bits"}, {"ColorType", "Tipo de cor"}, {"Compression", "Compressão"},
    {"Filter", "Filtro PNG"}, {"Interlace", "Entrelaçamento"}, {"SRGBRendering", "Renderização sRGB"},
    {"Gamma", "Gama"}, {"JFIFVersion", "Versão JFIF"}, {"ResolutionUnit", "Unidade de resolução"},
    {"XResolution", "Resolução horizontal"}, {"YResolution", "Resolução vertical"},
    {"YCbCrPositioning", "Posição das amostras de cor"}, {"ExifVersion", "Versão EXIF"},
    {"FlashpixVersion", "Versão Flashpix"}, {"ComponentsConfiguration", "Ordem dos componentes"},
    {"ExifByteOrder", "Ordem dos bytes EXIF"}, {"InteropIndex", "Índice de interoperabilidade"},
    {"InteropVersion", "Versão de interoperabilidade"},
    {"DocSecurity", "Proteção do documento"}, {"ScaleCrop", "Recorte da miniatura"},
    {"LinksUpToDate", "Vínculos atualizados"}, {"SharedDoc", "Documento compartilhado"},
    {"HyperlinksChanged", "Hiperlinks alterados"},
    {"ZipRequiredVersion", "Versão do ZIP exigida"}, {"ZipBitFlag", "Indicadores do ZIP"},
    {"ZipCompression", "Compressão do ZIP"}, {"ZipModifyDate", "Data da primeira entrada do ZIP"},
    {"ZipCRC", "CRC da primeira entrada do ZIP"}, {"ZipCompressedSize", "Tamanho comprimido da primeira entrada"},
    {"ZipUncompressedSize", "Tamanho da primeira entrada"}, {"ZipFileName", "Primeira entrada do ZIP"},
    {"Duration", "Duração"}, {"TrackDuration", "Duração da faixa"}, {"MediaDuration", "Duração da mídia da faixa"},
    {"AudioBitrate", "Taxa de bits do som"}, {"AvgBitrate", "Taxa de bits média"},
    {"AverageBitrate", "Taxa de bits média da faixa"}, {"MaxBitrate", "Taxa de bits máxima da faixa"},
    {"NominalBitrate", "Taxa de bits nominal"}, {"SampleRate", "Taxa de amostragem"},
    {"AudioSampleRate", "Taxa de amostragem"}, {"AudioChannels", "Canais de som"}, {"NumChannels", "Canais de som"},
    {"Channels", "Canais de som"}, {"ChannelMode", "Modo de canais"},
    {"AudioBitsPerSample", "Bits por amostra de som"}, {"SampleSize", "Bits por amostra de som"},
    {"AudioFormat", "Codificação do som"}, {"Encoding", "Codificação do som"}, {"AudioLayer", "Camada MPEG"},
    {"MPEGAudioVersion", "Versão do áudio MPEG"}, {"Emphasis", "Ênfase"},
    {"IntensityStereo", "Estéreo de intensidade"}, {"MSStereo", "Estéreo M/S"},
    {"CopyrightFlag", "Indicador de direitos do MPEG"}, {"OriginalMedia", "Indicador de mídia original"},
    {"ID3Size", "Tamanho das tags ID3"}, {"AvgBytesPerSec", "Bytes por segundo"},
    {"NumSampleFrames", "Quadros de amostra"}, {"BlockSizeMin", "Tamanho mínimo de bloco"},
    {"BlockSizeMax", "Tamanho máximo de bloco"}, {"FrameSizeMin", "Tamanho mínimo de quadro"},
    {"FrameSizeMax", "Tamanho máximo de quadro"}, {"TotalSamples", "Total de amostras"},
    {"MD5Signature", "Assinatura MD5 do som"}, {"VorbisVersion", "Versão do Vorbis"},
    {"OpusVersion", "Versão do Opus"}, {"OutputGain", "Ganho de saída"}, {"CompressorID", "Codificação do vídeo"},
    {"CompressorName", "Codificador do vídeo"}, {"VideoFrameRate", "Quadros por segundo"}, {"Rotation", "Rotação"},
    {"PixelAspectRatio", "Proporção do pixel"}, {"SourceImageWidth", "Largura de origem"},
    {"SourceImageHeight", "Altura de origem"}, {"GraphicsMode", "Modo gráfico"}, {"OpColor", "Cor de operação"},
    {"MatrixStructure", "Matriz de exibição"}, {"BufferSize", "Tamanho do buffer"},
    {"MajorBrand", "Tipo de contêiner"}, {"MinorVersion", "Versão do contêiner"},
    {"CompatibleBrands", "Contêineres compatíveis"}, {"MovieHeaderVersion", "Versão do cabeçalho do filme"},
    {"TrackHeaderVersion", "Versão do cabeçalho da faixa"}, {"MediaHeaderVersion", "Versão do cabeçalho da mídia"},
    {"TimeScale", "Escala de tempo"}, {"MediaTimeScale", "Escala de tempo da faixa"},
    {"PreferredRate", "Velocidade preferida"}, {"PreferredVolume", "Volume preferido"},
    {"PreviewTime", "Início da prévia"}, {"PreviewDuration", "Duração da prévia"}, {"PosterTime", "Quadro de capa"},
    {"SelectionTime", "Início da seleção"}, {"SelectionDuration", "Duração da seleção"},
    {"CurrentTime", "Posição atual"}, {"NextTrackID", "Próximo número de faixa"}, {"TrackID", "Número da faixa"},
    {"TrackLayer", "Camada da faixa"}, {"TrackVolume", "Volume da faixa"}, {"Balance", "Balanço"},
    {"MediaLanguageCode", "Idioma da faixa"}, {"HandlerType", "Tipo de faixa"},
    {"HandlerDescription", "Descrição da faixa"}, {"HandlerVendorID", "Fornecedor da faixa de metadados"},
    {"MediaDataSize", "Tamanho dos dados de mídia"}, {"MediaDataOffset", "Posição dos dados de mídia"},
    {"PictureMIMEType", "Tipo da imagem anexada"}, {"PictureType", "Papel da imagem anexada"},
    {"PictureWidth", "Largura da imagem anexada"}, {"PictureHeight", "Altura da imagem anexada"},
    {"PictureBitsPerPixel", "Bits por pixel da imagem anexada"},
    {"PictureIndexedColors", "Cores indexadas da imagem anexada"}, {"PictureLength", "Tamanho da imagem anexada"},
    {"TimeReference", "Referência de tempo"}, {"BWFVersion", "Versão do BWF"},
};
// clang-format on

}  // namespace

// Chooses the label to show beside a value. One technical row may cover dozens of tags, and
// repeating its label would give many lines the same name: word_count takes in both "XML:Words"
// and "XML:Lines", which read "Palavras" and "Linhas" here. Outside the technical category the tag
// is not consulted, so an author is "Autor" whichever tag it came from.
std::string field_label(const MetadataCapability& cap, std::string_view raw_tag) {
    if (cap.category == Category::TECHNICAL) {
        // Comparing without the group lets one entry serve several: "File:ImageWidth" and
        // "PNG:ImageWidth" both read "Largura". A technical tag whose name says something
        // different in another group cannot be told apart here.
        std::string name = bare(raw_tag);
        for (const auto& [tag, label] : TECHNICAL_LABELS)
            if (tag == name) return std::string(label);
    }
    // Also reached by a technical tag with no entry of its own, such as
    // "ICC_Profile:ProfileDescription", which keeps the row's "Perfil de cor (ICC)". A tag added
    // to a technical row thus works at once, only with the broader label.
    return cap.label;
}

// Finds a row by its key, exactly and with its case. An unknown key gives null and no exception,
// which `policy` relies on; other callers have to test for it too.
const MetadataCapability* capability(std::string_view key) {
    const Index& idx = index();
    // The argument is a view and no string is made from it, thanks to the map's transparent
    // comparator.
    auto it = idx.by_key.find(key);
    return it == idx.by_key.end() ? nullptr : it->second;
}

// What may be done with a field in a format. For "producer" a PDF yields RW, from the letter W,
// while an image has no entry, from the dash. The key has to be one from the table, not a raw tag;
// a tag goes through `lookup` first.
FieldPolicy policy(std::string_view key, Format fmt) {
    const MetadataCapability* cap = capability(key);
    // An unknown key is answered with a value-initialised FieldPolicy and not with an error, so a
    // misspelled key does not show up here as a failure.
    return cap ? cap->policy_for(fmt) : FieldPolicy{};
}

// The keys that can be taken out of a file of this format, found by asking each capability in
// turn. The set is made anew on each call and belongs to the caller, unlike the two treatment sets
// above, because the answer depends on the format.
std::set<std::string> removable_keys(Format fmt) {
    std::set<std::string> out;
    // Removable covers both letters, W and M, so an editable field is included. For a PDF the set
    // has "producer" but not "company", whose row gives PDF a dash; for an Office document it is
    // the other way round.
    for (const auto& cap : REGISTRY())
        if (cap.policy_for(fmt).removable) out.insert(cap.key);
    return out;
}

}  // namespace skarvelin::registry
