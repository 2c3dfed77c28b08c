#include "util/xmlkit.h"

#include "util/atomic_file.h"

#include <atomic>
#include <cerrno>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// The document is parsed without entity, end-of-line or attribute-whitespace
// processing: pugixml keeps the raw bytes and we decode them on the way out,
// so an untouched value is written back exactly as it was read.
const unsigned kParseFlags = pugi::parse_pi | pugi::parse_comments | pugi::parse_cdata |
                             pugi::parse_ws_pcdata | pugi::parse_declaration |
                             pugi::parse_doctype | pugi::parse_fragment;
const unsigned kSaveFlags = pugi::format_raw | pugi::format_no_escapes | pugi::format_no_declaration;

// Unicode code points of the Windows-1252 bytes 0x80..0x9F. The five bytes
// the code page leaves undefined map to the C1 control of the same number,
// so they survive a round trip.
const uint16_t kCp1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// The Windows-1252 byte of a code point, or -1 when it has none.
int Cp1252Byte(uint32_t cp) {
    if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF)) return static_cast<int>(cp);
    for (int i = 0; i < 32; ++i)
        if (kCp1252High[i] == cp) return 0x80 + i;
    return -1;
}

void AppendUtf8(std::string& out, uint32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

// Length of the well-formed UTF-8 sequence at s (n bytes left), 0 when the
// bytes there are not one (overlong forms and surrogates included).
size_t DecodeUtf8(const unsigned char* s, size_t n, uint32_t* cp) {
    unsigned c = s[0];
    if (c < 0x80) {
        *cp = c;
        return 1;
    }
    size_t len;
    uint32_t v, least;
    if (c >= 0xC2 && c <= 0xDF) {
        len = 2, v = c & 0x1F, least = 0x80;
    } else if ((c & 0xF0) == 0xE0) {
        len = 3, v = c & 0x0F, least = 0x800;
    } else if (c >= 0xF0 && c <= 0xF4) {
        len = 4, v = c & 0x07, least = 0x10000;
    } else {
        return 0;
    }
    if (n < len) return 0;
    for (size_t i = 1; i < len; ++i) {
        if ((s[i] & 0xC0) != 0x80) return 0;
        v = (v << 6) | (s[i] & 0x3F);
    }
    if (v < least || v > 0x10FFFF || (v >= 0xD800 && v <= 0xDFFF)) return 0;
    *cp = v;
    return len;
}

// Bytes that are not UTF-8 are kept, so an undeclared Windows-1252 file reads right.
std::string Utf8ToCp1252(const std::string& in) {
    std::string out;
    out.reserve(in.size());
    const unsigned char* s = reinterpret_cast<const unsigned char*>(in.data());
    size_t n = in.size();
    for (size_t i = 0; i < n;) {
        uint32_t cp;
        size_t len = DecodeUtf8(s + i, n - i, &cp);
        if (len == 0) {
            out += static_cast<char>(s[i]);
            ++i;
            continue;
        }
        int b = Cp1252Byte(cp);
        out += b < 0 ? '?' : static_cast<char>(b);
        i += len;
    }
    return out;
}

}  // namespace

std::string Cp1252ToUtf8(const char* in) {
    std::string out;
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(in); *p; ++p) {
        if (*p < 0x80) out += static_cast<char>(*p);
        else if (*p < 0xA0) AppendUtf8(out, kCp1252High[*p - 0x80]);
        else AppendUtf8(out, *p);
    }
    return out;
}

namespace {

bool IsXmlSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

bool IsBlank(pugi::xml_node n) {
    if (n.type() != pugi::node_pcdata) return false;
    for (const char* p = n.value(); *p; ++p)
        if (!IsXmlSpace(*p)) return false;
    return true;
}

// Decodes entity and character references of a raw value and applies the XML
// end-of-line rule; attribute values also get their whitespace normalised.
// Unknown entities are kept as written: nothing a DOCTYPE declares is expanded.
std::string Unescape(const char* raw, bool attrib, bool utf8) {
    std::string out;
    for (const char* p = raw; *p; ++p) {
        char c = *p;
        if (c == '\r') {
            if (p[1] == '\n') ++p;
            out += attrib ? ' ' : '\n';
            continue;
        }
        if (attrib && (c == '\n' || c == '\t')) {
            out += ' ';
            continue;
        }
        if (c != '&') {
            out += c;
            continue;
        }
        const char* semi = strchr(p + 1, ';');
        size_t len = semi != nullptr ? static_cast<size_t>(semi - (p + 1)) : 0;
        std::string ent(p + 1, len);
        const char* rep = nullptr;
        if (ent == "lt") rep = "<";
        else if (ent == "gt") rep = ">";
        else if (ent == "amp") rep = "&";
        else if (ent == "quot") rep = "\"";
        else if (ent == "apos") rep = "'";
        if (rep != nullptr) {
            out += rep;
            p = semi;
            continue;
        }
        if (len >= 2 && len <= 10 && ent[0] == '#') {
            bool hex = ent[1] == 'x';
            const char* digits = ent.c_str() + (hex ? 2 : 1);
            char* end = nullptr;
            unsigned long cp = *digits != '\0' && *digits != '-' && *digits != '+' && !IsXmlSpace(*digits)
                                   ? strtoul(digits, &end, hex ? 16 : 10)
                                   : 0;
            if (end != nullptr && *end == '\0' && cp > 0 && cp <= 0x10FFFF && !(cp >= 0xD800 && cp <= 0xDFFF)) {
                if (utf8) {
                    AppendUtf8(out, static_cast<uint32_t>(cp));
                } else {
                    int b = Cp1252Byte(static_cast<uint32_t>(cp));
                    out += b < 0 ? '?' : static_cast<char>(b);
                }
                p = semi;
                continue;
            }
        }
        out += '&';
    }
    return out;
}

std::string NormalizeEol(const char* raw) {
    std::string out;
    for (const char* p = raw; *p; ++p) {
        if (*p == '\r') {
            if (p[1] == '\n') ++p;
            out += '\n';
        } else {
            out += *p;
        }
    }
    return out;
}

// Escapes a value so that it can only ever be text: markup characters and
// the characters a parser would otherwise normalise become references.
std::string Escape(const std::string& in, bool attrib) {
    std::string out;
    for (char c : in) {
        unsigned char u = static_cast<unsigned char>(c);
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"':
                out += attrib ? "&quot;" : "\"";
                break;
            default:
                if (u < 0x20 && (attrib || (c != '\n' && c != '\t'))) {
                    out += "&#";
                    out += std::to_string(u);
                    out += ';';
                } else {
                    out += c;
                }
        }
    }
    return out;
}

// Element and attribute names: letters (any non-ASCII byte counts as one),
// digits and _ : . - so that a name can never close or open markup.
bool IsName(const std::string& name) {
    if (name.empty()) return false;
    for (size_t i = 0; i < name.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(name[i]);
        bool start = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c == ':' || c >= 0x80;
        bool rest = (c >= '0' && c <= '9') || c == '.' || c == '-';
        if (!start && (i == 0 || !rest)) return false;
    }
    return true;
}

bool IsUtf8Name(const char* encoding) {
    std::string e;
    for (const char* p = encoding; *p; ++p)
        if (*p != '-' && *p != '_') e += static_cast<char>(tolower(static_cast<unsigned char>(*p)));
    return e.empty() || e == "utf8";
}

// Whether the start tag whose name begins at off in src ends with "/>".
bool IsSelfClosing(const std::string& src, size_t off) {
    for (size_t p = off; p < src.size(); ++p) {
        char c = src[p];
        if (c == '>') return false;
        if (c == '/') return true;
        if (c == '"' || c == '\'') {
            p = src.find(c, p + 1);
            if (p == std::string::npos) return false;
        }
    }
    return false;
}

// Line break plus indentation in front of a node, "" when it does not start a line.
std::string IndentBefore(pugi::xml_node n) {
    pugi::xml_node prev = n.previous_sibling();
    if (!prev || !IsBlank(prev)) return "";
    const char* ws = prev.value();
    const char* nl = strrchr(ws, '\n');
    if (nl == nullptr) return "";
    return std::string("\n") + (nl + 1);
}

// One level of indentation as the document uses it: the shortest indentation
// found on any line, a tab when no line is indented.
std::string IndentUnit(pugi::xml_node root) {
    std::string best;
    std::vector<pugi::xml_node> todo{root};
    while (!todo.empty()) {
        pugi::xml_node n = todo.back();
        todo.pop_back();
        for (pugi::xml_node c = n.first_child(); c; c = c.next_sibling()) {
            if (c.type() == pugi::node_element) {
                todo.push_back(c);
            } else if (IsBlank(c)) {
                const char* nl = strrchr(c.value(), '\n');
                if (nl != nullptr && nl[1] != '\0' && (best.empty() || strlen(nl + 1) < best.size()))
                    best = nl + 1;
            }
        }
    }
    return best.empty() ? "\t" : best;
}

struct StringWriter : pugi::xml_writer {
    std::string out;
    void write(const void* data, size_t size) override { out.append(static_cast<const char*>(data), size); }
};


}  // namespace

CMarkup::CMarkup() : m_bUtf8(true), m_bBom(false) { ResetPos(); }

CMarkup::~CMarkup() = default;

void CMarkup::Clear() {
    m_doc.reset();
    m_bUtf8 = true;
    m_bBom = false;
    ResetPos();
}

bool CMarkup::Parse(const char* data, size_t size) {
    Clear();
    std::string src(data, size);
    pugi::xml_parse_result res = m_doc.load_buffer(src.data(), src.size(), kParseFlags, pugi::encoding_utf8);
    // The fragment mode keeps the line breaks between top-level nodes; a real
    // document still has exactly one element and no text out there.
    int roots = 0;
    bool stray = false;
    for (pugi::xml_node n = m_doc.first_child(); n; n = n.next_sibling()) {
        if (n.type() == pugi::node_element) ++roots;
        else if (n.type() == pugi::node_cdata || (n.type() == pugi::node_pcdata && !IsBlank(n))) stray = true;
    }
    if (!res || roots != 1 || stray) {
        Clear();
        return false;
    }
    m_bBom = size >= 3 && memcmp(data, "\xEF\xBB\xBF", 3) == 0;
    for (pugi::xml_node n = m_doc.first_child(); n; n = n.next_sibling()) {
        if (n.type() == pugi::node_declaration) {
            m_bUtf8 = IsUtf8Name(n.attribute("encoding").value());
            break;
        }
    }

    // The tree does not tell <a></a> from <a/>: give the first an empty text
    // so it is written back the same way. Values that came in single quotes
    // may hold a '"', which the double-quoted output must escape.
    std::vector<pugi::xml_node> open;
    std::vector<pugi::xml_node> todo{m_doc.document_element()};
    while (!todo.empty()) {
        pugi::xml_node n = todo.back();
        todo.pop_back();
        for (pugi::xml_attribute a = n.first_attribute(); a; a = a.next_attribute()) {
            if (strchr(a.value(), '"') == nullptr) continue;
            std::string v;
            for (const char* p = a.value(); *p; ++p) {
                if (*p == '"') v += "&quot;";
                else v += *p;
            }
            a.set_value(v.c_str());
        }
        if (!n.first_child()) {
            ptrdiff_t off = n.offset_debug();
            if (off >= 0 && !IsSelfClosing(src, static_cast<size_t>(off) + strlen(n.name()))) open.push_back(n);
        }
        for (pugi::xml_node c = n.first_child(); c; c = c.next_sibling())
            if (c.type() == pugi::node_element) todo.push_back(c);
    }
    for (pugi::xml_node n : open) n.append_child(pugi::node_pcdata);
    return true;
}

bool CMarkup::Load(const char* path) {
    Clear();
    if (path == nullptr) return false;
    FILE* f = fopen(path, "rb");
    if (f == nullptr) return false;
    std::string data;
    char buf[65536];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, f)) > 0) data.append(buf, n);
    bool ok = !ferror(f);
    fclose(f);
    return ok && Parse(data.data(), data.size());
}

bool CMarkup::SetDoc(const char* text) {
    if (text == nullptr) {
        Clear();
        return false;
    }
    return Parse(text, strlen(text));
}

std::string CMarkup::GetDoc() const {
    StringWriter w;
    m_doc.save(w, "", kSaveFlags | (m_bBom ? pugi::format_write_bom : 0), pugi::encoding_utf8);
    return w.out;
}

bool CMarkup::Save(const char* path) {
    if (!m_doc.document_element()) return false;
    std::string data = GetDoc();
    return orvan::ReplaceFileAtomic(path, data.data(), data.size());
}

std::string CMarkup::ToCaller(const std::string& raw) const { return m_bUtf8 ? Utf8ToCp1252(raw) : raw; }

std::string CMarkup::FromCaller(const char* text) const {
    if (text == nullptr) return "";
    return m_bUtf8 ? Cp1252ToUtf8(text) : std::string(text);
}

pugi::xml_node CMarkup::FindFrom(pugi::xml_node parent, pugi::xml_node after, const char* name) const {
    if (!parent) return pugi::xml_node();
    std::string want = name != nullptr ? FromCaller(name) : std::string();
    for (pugi::xml_node n = after ? after.next_sibling() : parent.first_child(); n; n = n.next_sibling()) {
        if (n.type() == pugi::node_element && (want.empty() || want == n.name())) return n;
    }
    return pugi::xml_node();
}

bool CMarkup::FindElem(const char* name) {
    pugi::xml_node n = FindFrom(m_parent, m_main, name);
    if (!n) return false;
    m_main = n;
    m_child = pugi::xml_node();
    return true;
}

bool CMarkup::FindChildElem(const char* name) {
    pugi::xml_node n = FindFrom(m_main, m_child, name);
    if (!n) return false;
    m_child = n;
    return true;
}

bool CMarkup::IntoElem() {
    // Descends into the current element; its current child (if any) becomes
    // the main position, so FindElem goes on after it.
    if (!m_main) return false;
    m_parent = m_main;
    m_main = m_child;
    m_child = pugi::xml_node();
    return true;
}

bool CMarkup::OutOfElem() {
    if (m_parent == m_doc) return false;
    m_child = m_main;
    m_main = m_parent;
    m_parent = m_parent.parent();
    return true;
}

void CMarkup::ResetPos() {
    m_parent = m_doc;
    m_main = pugi::xml_node();
    m_child = pugi::xml_node();
}

void CMarkup::ResetChildPos() { m_child = pugi::xml_node(); }

void CMarkup::ResetMainPos() {
    m_main = pugi::xml_node();
    m_child = pugi::xml_node();
}

std::string CMarkup::ReadText(pugi::xml_node node) const {
    if (!node) return "";
    std::string out;
    for (pugi::xml_node c = node.first_child(); c; c = c.next_sibling()) {
        switch (c.type()) {
            case pugi::node_element: return "";
            case pugi::node_pcdata: out += Unescape(c.value(), false, m_bUtf8); break;
            case pugi::node_cdata: out += NormalizeEol(c.value()); break;
            default: break;
        }
    }
    return ToCaller(out);
}

std::string CMarkup::ReadAttrib(pugi::xml_node node, const char* name) const {
    if (!node || name == nullptr) return "";
    pugi::xml_attribute a = node.attribute(FromCaller(name).c_str());
    return a ? ToCaller(Unescape(a.value(), true, m_bUtf8)) : "";
}

std::string CMarkup::GetData() const { return ReadText(m_main); }
std::string CMarkup::GetChildData() const { return ReadText(m_child); }
std::string CMarkup::GetTagName() const { return m_main ? ToCaller(m_main.name()) : ""; }
std::string CMarkup::GetChildTagName() const { return m_child ? ToCaller(m_child.name()) : ""; }
std::string CMarkup::GetAttrib(const char* name) const { return ReadAttrib(m_main, name); }
std::string CMarkup::GetChildAttrib(const char* name) const { return ReadAttrib(m_child, name); }

bool CMarkup::WriteText(pugi::xml_node node, const char* text) {
    if (!node) return false;
    pugi::xml_node first;
    for (pugi::xml_node c = node.first_child(); c; c = c.next_sibling()) {
        if (c.type() == pugi::node_element) return false;
        if (!first && (c.type() == pugi::node_pcdata || c.type() == pugi::node_cdata)) first = c;
    }
    // The new text takes the place of the first old one; comments stay.
    pugi::xml_node t = first ? node.insert_child_before(pugi::node_pcdata, first) : node.prepend_child(pugi::node_pcdata);
    if (!t || !t.set_value(Escape(FromCaller(text), false).c_str())) return false;
    for (pugi::xml_node c = t.next_sibling(); c;) {
        pugi::xml_node next = c.next_sibling();
        if (c.type() == pugi::node_pcdata || c.type() == pugi::node_cdata) node.remove_child(c);
        c = next;
    }
    return true;
}

bool CMarkup::WriteAttrib(pugi::xml_node node, const char* name, const char* value) {
    if (!node || name == nullptr) return false;
    std::string n = FromCaller(name);
    if (!IsName(n)) return false;
    pugi::xml_attribute a = node.attribute(n.c_str());
    if (!a) a = node.append_attribute(n.c_str());
    return a && a.set_value(Escape(FromCaller(value), true).c_str());
}

bool CMarkup::SetData(const char* text) { return WriteText(m_main, text); }
bool CMarkup::SetChildData(const char* text) { return WriteText(m_child, text); }
bool CMarkup::SetAttrib(const char* name, const char* value) { return WriteAttrib(m_main, name, value); }
bool CMarkup::SetChildAttrib(const char* name, const char* value) { return WriteAttrib(m_child, name, value); }

// Inserts the element after `after` (or at the end of parent), on a line of
// its own with the indentation of its neighbours when the document is laid
// out in lines; nothing else is reformatted.
pugi::xml_node CMarkup::AddUnder(pugi::xml_node parent, pugi::xml_node after, const char* name, const char* data) {
    if (!parent || name == nullptr) return pugi::xml_node();
    std::string n = FromCaller(name);
    if (!IsName(n)) return pugi::xml_node();
    bool top = parent == m_doc;
    if (top && m_doc.document_element()) return pugi::xml_node();

    pugi::xml_node e;
    if (!after) {
        for (pugi::xml_node c = parent.last_child(); c; c = c.previous_sibling()) {
            if (!IsBlank(c)) {
                after = c;
                break;
            }
        }
    }
    if (after) {
        std::string indent = top ? "\n" : IndentBefore(after);
        e = parent.insert_child_after(pugi::node_element, after);
        if (e && !indent.empty()) parent.insert_child_after(pugi::node_pcdata, after).set_value(indent.c_str());
    } else {
        // Nothing but blanks inside: open a new indented line under the parent.
        std::string indent = top ? "" : IndentBefore(parent);
        if (indent.empty()) {
            e = parent.append_child(pugi::node_element);
        } else {
            while (parent.first_child()) parent.remove_child(parent.first_child());
            std::string inner = indent + IndentUnit(m_doc);
            parent.append_child(pugi::node_pcdata).set_value(inner.c_str());
            e = parent.append_child(pugi::node_element);
            parent.append_child(pugi::node_pcdata).set_value(indent.c_str());
        }
    }
    if (!e) return pugi::xml_node();
    e.set_name(n.c_str());
    if (data != nullptr) WriteText(e, data);
    return e;
}

bool CMarkup::AddElem(const char* name, const char* data) {
    pugi::xml_node e = AddUnder(m_parent, m_main, name, data);
    if (!e) return false;
    m_main = e;
    m_child = pugi::xml_node();
    return true;
}

bool CMarkup::InsertChildElem(const char* name, const char* data) {
    if (m_child || !m_main) return AddChildElem(name, data);
    pugi::xml_node first;
    for (pugi::xml_node c = m_main.first_child(); c; c = c.next_sibling()) {
        if (!IsBlank(c)) {
            first = c;
            break;
        }
    }
    if (!first) return AddChildElem(name, data);
    if (name == nullptr) return false;
    std::string n = FromCaller(name);
    if (!IsName(n)) return false;
    // The indentation before the first child now stands before the new one;
    // the same indentation goes between them.
    std::string indent = IndentBefore(first);
    pugi::xml_node e = m_main.insert_child_before(pugi::node_element, first);
    if (!e) return false;
    if (!indent.empty()) m_main.insert_child_after(pugi::node_pcdata, e).set_value(indent.c_str());
    e.set_name(n.c_str());
    if (data != nullptr) WriteText(e, data);
    m_child = e;
    return true;
}

bool CMarkup::AddChildElem(const char* name, const char* data) {
    pugi::xml_node e = AddUnder(m_main, m_child, name, data);
    if (!e) return false;
    m_child = e;
    return true;
}
