// XML document kit: a document held whole in memory, a forward-only cursor
// over it (a main level and the children of its current element), and a save
// that keeps every part of the file it did not change.
//
// Texts going in and out are single-byte Windows-1252. A document declared
// UTF-8 (or not declared) is converted at this boundary; any other declared
// encoding (ISO-8859-1, Windows-1252 ...) passes through byte for byte.
// GetDoc and SetDoc are the exception: they carry the document's own bytes.
#pragma once

#include <pugixml.hpp>

#include <string>

class CMarkup {
public:
    CMarkup();
    ~CMarkup();
    CMarkup(const CMarkup&) = delete;
    CMarkup& operator=(const CMarkup&) = delete;

    // True when the file was read and parsed; otherwise the document is empty.
    bool Load(const char* path);
    // As Load, from the document's bytes in memory.
    bool SetDoc(const char* text);
    // The bytes Save would write.
    std::string GetDoc() const;
    // Replaces the file atomically (temporary file, fsync, rename).
    // False on any failure, and also for a document without an element.
    bool Save(const char* path);

    // Searches run forward from the element found last at that level and never
    // wrap around; a failed search leaves every position as it was.
    // A null or empty name matches any element.
    bool FindElem(const char* name = nullptr);
    bool FindChildElem(const char* name = nullptr);
    // Descends into the current main element: the current child (none yet
    // when no child was found) becomes the main position. False without a
    // main element.
    bool IntoElem();
    // Back up one level: the element we were in is the main position again
    // and the former main element the current child. False at the top.
    bool OutOfElem();
    void ResetPos();       // back to the top level, nothing found yet
    void ResetChildPos();  // child search restarts at the first child
    void ResetMainPos();   // main search restarts at the level's first element

    // Own text of the element: "" when it has child elements or when there
    // is no current element.
    std::string GetData() const;
    std::string GetChildData() const;
    std::string GetTagName() const;
    std::string GetChildTagName() const;
    // "" when absent.
    std::string GetAttrib(const char* name) const;
    std::string GetChildAttrib(const char* name) const;

    // Replace the element's text; false when there is no such element or it
    // holds child elements.
    bool SetData(const char* text);
    bool SetChildData(const char* text);
    // Adds an element after the current main element (at the end of the level
    // when there is none) and makes it current. A null data adds an empty
    // element. At the top level only when the document has no element yet.
    bool AddElem(const char* name, const char* data = nullptr);
    // Adds a child after the current child (at the end of the main element
    // when there is none) and makes it the current child.
    bool AddChildElem(const char* name, const char* data = nullptr);
    // As AddChildElem, but with no current child the new one goes first, so a
    // forward search that found nothing yet still finds it next.
    bool InsertChildElem(const char* name, const char* data = nullptr);
    bool SetAttrib(const char* name, const char* value);
    bool SetChildAttrib(const char* name, const char* value);

private:
    bool Parse(const char* data, size_t size);
    void Clear();
    std::string ToCaller(const std::string& raw) const;
    std::string FromCaller(const char* text) const;
    std::string ReadText(pugi::xml_node node) const;
    std::string ReadAttrib(pugi::xml_node node, const char* name) const;
    bool WriteText(pugi::xml_node node, const char* text);
    bool WriteAttrib(pugi::xml_node node, const char* name, const char* value);
    pugi::xml_node FindFrom(pugi::xml_node parent, pugi::xml_node after, const char* name) const;
    pugi::xml_node AddUnder(pugi::xml_node parent, pugi::xml_node after, const char* name, const char* data);

    pugi::xml_document m_doc;
    pugi::xml_node m_parent;  // the element whose children form the main level
    pugi::xml_node m_main;    // current main element, null when none found yet
    pugi::xml_node m_child;   // current child of m_main, null when none
    bool m_bUtf8;             // convert texts at the boundary
    bool m_bBom;              // the loaded bytes began with a UTF-8 BOM
};

// UTF-8 form of a Windows-1252 text (the documents the back-ends write).
std::string Cp1252ToUtf8(const char* in);
