/*
 * Drives CMarkup, a cursor over an XML text, and checks both what it reads out and the exact text
 * it writes back. Documents come in through SetDoc or Load. FindElem then moves a main position,
 * FindChildElem moves a child position below it, and IntoElem and OutOfElem shift both by one
 * level. Names and values cross the interface as Windows-1252 bytes whatever the document's own
 * encoding, so the expected strings use hex escapes. Searches run forward from the current
 * position, so the steps of a test must follow document order. Tests that save work in a temporary
 * folder, on copies of the sample files.
 */
#include "util/xmlkit.h"

#include <gtest/gtest.h>

#include "tests/support/files.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace fs = std::filesystem;
using testsupport::ReadFile;
using testsupport::WriteFile;

namespace {

// The trailing slash lets the tests append a bare file name.
const std::string kData = std::string(ORVAN_TEST_DATA) + "/xml/";



// Changes the first match only, so a pattern must be specific enough to hit the element the test
// edited. The text is taken by value, which leaves the caller's original intact for later
// comparisons.
std::string Replace(std::string s, const std::string& from, const std::string& to) {
    size_t at = s.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    // Without this guard a missing pattern would make replace throw std::out_of_range. As it is,
    // the test records a failure that names the pattern and goes on.
    if (at != std::string::npos) s.replace(at, from.size(), to);
    return s;
}

// Collects bare names in a set, because directory_iterator promises no order. It does not descend:
// a subfolder appears as one name and its contents need a Listing call of their own.
std::set<std::string> Listing(const fs::path& dir) {
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(dir)) names.insert(e.path().filename().string());
    return names;
}

// Gives each test a folder of its own, so a listing shows just what that test and the Save calls
// in it left behind.
class XmlKitTest : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp writes the final name over the six X characters in place. It therefore needs a
        // writable buffer, and dir_ can be set only after the call.
        std::string tmpl = (fs::temp_directory_path() / "xmlkit.XXXXXX").string();
        ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
        dir_ = tmpl;
    }
    void TearDown() override { fs::remove_all(dir_); }

    fs::path dir_;
};

// Goes to the first child of the root: the value most rows below look at.
bool FirstChild(CMarkup& x) { return x.FindElem() && x.FindChildElem(); }

// ---- navigation ----

const char* const kCfg =
    "<cfg>\n"
    "  <Log>1</Log>\n"
    "  <Path>/var/orvan</Path>\n"
    "  <!-- between -->\n"
    "  <Port>9100</Port>\n"
    "  <Log>2</Log>\n"
    "</cfg>\n";

// The children of cfg are Log "1", Path, Port and Log "2", in that order. A Log on each side of
// Path is what lets the test tell a forward search from one that starts over.
TEST(XmlKitNavigation, ChildSearchOnlyGoesForwardAndAFailureKeepsThePlace) {
    CMarkup x;
    ASSERT_TRUE(x.SetDoc(kCfg));
    EXPECT_FALSE(x.FindChildElem("Path")) << "no main element yet";
    ASSERT_TRUE(x.FindElem("cfg"));
    ASSERT_TRUE(x.FindChildElem("Path"));
    // The first Log stands before Path: not found, and Path stays current.
    ASSERT_TRUE(x.FindChildElem("Log"));
    // From Path the search passes Port and stops at the fourth child. A search that started over
    // would give "1".
    EXPECT_EQ(x.GetChildData(), "2") << "must be the Log after Path";
    EXPECT_FALSE(x.FindChildElem("Log"));
    // Path does exist, but behind the current Log. The two checks that follow show that neither
    // failed search moved the position off Log "2".
    EXPECT_FALSE(x.FindChildElem("Path"));
    EXPECT_EQ(x.GetChildTagName(), "Log");
    EXPECT_EQ(x.GetChildData(), "2");
    EXPECT_FALSE(x.FindChildElem()) << "never wraps around";

    // Puts the child search back before the first child and leaves the main element alone, which
    // the GetTagName check at the end confirms.
    x.ResetChildPos();
    ASSERT_TRUE(x.FindChildElem("Path"));
    EXPECT_FALSE(x.FindChildElem("Missing"));
    // Without a name the search takes the next element of any name. Port here shows that the
    // position was still on Path after the failed find, and that the comment between the two is
    // not counted as an element.
    ASSERT_TRUE(x.FindChildElem());
    EXPECT_EQ(x.GetChildTagName(), "Port") << "a failed find must not move the child position";
    EXPECT_EQ(x.GetTagName(), "cfg");
}

TEST(XmlKitNavigation, MainSearchOnlyGoesForwardAndAFailureKeepsThePlace) {
    CMarkup x;
    ASSERT_TRUE(x.SetDoc(kCfg));
    ASSERT_TRUE(x.FindElem("cfg"));
    ASSERT_TRUE(x.FindChildElem("Path"));
    // The current child Path becomes the main element, so the FindElem calls from here on walk the
    // children of cfg instead of the top level.
    ASSERT_TRUE(x.IntoElem());
    EXPECT_EQ(x.GetTagName(), "Path");
    EXPECT_FALSE(x.FindElem("Path")) << "the search starts after the current element";
    ASSERT_TRUE(x.FindElem("Port"));
    EXPECT_FALSE(x.FindElem("Path"));
    EXPECT_EQ(x.GetTagName(), "Port");
    // An empty name matches any element, just like a call without an argument. From Port that is
    // the second Log.
    ASSERT_TRUE(x.FindElem(""));
    EXPECT_EQ(x.GetData(), "2");
    EXPECT_FALSE(x.FindElem());

    // Goes back to the start of the same level, so the next element is the first Log and not cfg.
    // ResetPos further down returns to the top of the document instead.
    x.ResetMainPos();
    ASSERT_TRUE(x.FindElem());
    EXPECT_EQ(x.GetTagName(), "Log");
    EXPECT_EQ(x.GetData(), "1");

    x.ResetPos();
    EXPECT_EQ(x.GetTagName(), "");
    ASSERT_TRUE(x.FindElem());
    EXPECT_EQ(x.GetTagName(), "cfg");
    EXPECT_FALSE(x.FindElem()) << "one element at the top level";
}

TEST(XmlKitNavigation, ChildPositionBelongsToTheMainElement) {
    CMarkup x;
    ASSERT_TRUE(x.SetDoc("<r><a><c>1</c><c>2</c></a><b><c>3</c></b></r>"));
    ASSERT_TRUE(x.FindElem("r"));
    ASSERT_TRUE(x.FindChildElem("a"));
    ASSERT_TRUE(x.IntoElem());
    ASSERT_TRUE(x.FindChildElem("c"));
    // Repeating the same name steps on to the next match: the first call stops at "1", this one at
    // "2".
    ASSERT_TRUE(x.FindChildElem("c"));
    EXPECT_EQ(x.GetChildData(), "2");
    // A new main element starts its children from the first one.
    ASSERT_TRUE(x.FindElem("b"));
    // Moving the main position from a to b must drop the child position. If it still pointed at
    // the second c inside a, the next child search would not begin at the children of b.
    EXPECT_EQ(x.GetChildTagName(), "");
    ASSERT_TRUE(x.FindChildElem("c"));
    EXPECT_EQ(x.GetChildData(), "3");
    EXPECT_EQ(x.GetData(), "") << "own text only, not the children's";
}

// The readers' pattern: find the root, descend, then find at the new level.
TEST(XmlKitNavigation, IntoElemWithoutChildSearchesTheNewLevel) {
    CMarkup x;
    ASSERT_TRUE(x.SetDoc("<ORVAN><A/><NAO_FISCAL><Log>1</Log><Path>p</Path></NAO_FISCAL></ORVAN>"));
    ASSERT_TRUE(x.FindElem("ORVAN"));
    // There is no current child here, so IntoElem goes down a level without choosing an element.
    // The next FindElem then starts with the first child of the root and passes A to reach
    // NAO_FISCAL.
    ASSERT_TRUE(x.IntoElem());
    ASSERT_TRUE(x.FindElem("NAO_FISCAL"));
    ASSERT_TRUE(x.FindChildElem("Log"));
    EXPECT_EQ(x.GetChildData(), "1");
    ASSERT_TRUE(x.FindChildElem("Path"));
    EXPECT_EQ(x.GetChildData(), "p");
    EXPECT_FALSE(x.FindElem("A")) << "A stands before NAO_FISCAL";
}

TEST(XmlKitNavigation, IntoAndOutOfElemRoundTrip) {
    CMarkup x;
    ASSERT_TRUE(x.SetDoc("<ORVAN><NAO_FISCAL><NFCE><ide><serie>7</serie></ide></NFCE></NAO_FISCAL>"
                         "<CHEQUES>x</CHEQUES></ORVAN>"));
    EXPECT_FALSE(x.OutOfElem()) << "already at the top";
    EXPECT_FALSE(x.IntoElem()) << "no main element yet";
    ASSERT_TRUE(x.FindElem("ORVAN"));
    ASSERT_TRUE(x.FindChildElem("NAO_FISCAL"));
    ASSERT_TRUE(x.IntoElem());
    ASSERT_TRUE(x.FindChildElem("NFCE"));
    ASSERT_TRUE(x.IntoElem());
    // At this point NFCE is the main element, and serie lies one level deeper, inside ide.
    EXPECT_FALSE(x.FindChildElem("serie")) << "a grandchild is not a child";
    ASSERT_TRUE(x.FindChildElem("ide"));
    ASSERT_TRUE(x.IntoElem());
    ASSERT_TRUE(x.FindChildElem("serie"));
    EXPECT_EQ(x.GetChildData(), "7");

    // OutOfElem reverses IntoElem: the element being left becomes the current child and its parent
    // the main element. From ide with child serie this gives NFCE with child ide, and two more
    // calls give ORVAN with child NAO_FISCAL.
    ASSERT_TRUE(x.OutOfElem());
    EXPECT_EQ(x.GetTagName(), "NFCE");
    EXPECT_EQ(x.GetChildTagName(), "ide");
    ASSERT_TRUE(x.OutOfElem());
    ASSERT_TRUE(x.OutOfElem());
    EXPECT_EQ(x.GetTagName(), "ORVAN");
    EXPECT_EQ(x.GetChildTagName(), "NAO_FISCAL");
    // The child search goes on after the element we came out of.
    ASSERT_TRUE(x.FindChildElem());
    EXPECT_EQ(x.GetChildTagName(), "CHEQUES");
    EXPECT_FALSE(x.OutOfElem());
}

TEST(XmlKitNavigation, AttributesOfMainAndChild) {
    CMarkup x;
    ASSERT_TRUE(x.SetDoc("<infCFe Id=\"CFe123\" versao='0.07' q=\"a &quot;b&quot; &amp; &lt;c&gt;\" "
                         "ws=\"a\tb\nc\" sq='say \"hi\"'><obsFisco xCampo=\"Lei\"/></infCFe>"));
    EXPECT_EQ(x.GetAttrib("Id"), "") << "no current element";
    ASSERT_TRUE(x.FindElem("infCFe"));
    EXPECT_EQ(x.GetAttrib("Id"), "CFe123");
    EXPECT_EQ(x.GetAttrib("versao"), "0.07");
    EXPECT_EQ(x.GetAttrib("q"), "a \"b\" & <c>");
    // XML turns a literal tab or line break inside an attribute value into a space, so "a, tab, b,
    // newline, c" reads as "a b c".
    EXPECT_EQ(x.GetAttrib("ws"), "a b c");
    EXPECT_EQ(x.GetAttrib("absent"), "");
    EXPECT_EQ(x.GetAttrib("sq"), "say \"hi\"");
    CMarkup y;
    // The value holds double quotes itself, so it survives a second parse only if the text from
    // GetDoc is still well formed around them.
    ASSERT_TRUE(y.SetDoc(x.GetDoc().c_str())) << "written back in double quotes, still well formed";
    ASSERT_TRUE(y.FindElem());
    EXPECT_EQ(y.GetAttrib("sq"), "say \"hi\"");
    EXPECT_EQ(x.GetChildAttrib("xCampo"), "") << "no current child";
    ASSERT_TRUE(x.FindChildElem("obsFisco"));
    EXPECT_EQ(x.GetChildAttrib("xCampo"), "Lei");
    // Id exists on the main element. The lookup for a child must not fall back to its parent.
    EXPECT_EQ(x.GetChildAttrib("Id"), "");
    EXPECT_EQ(x.GetChildData(), "");
}

// ---- loading ----

TEST_F(XmlKitTest, LoadFailuresLeaveAnEmptyDocument) {
    // The rows cover a missing or empty file, content that is no XML, broken nesting, and
    // well-formed pieces that do not add up to a single root element with nothing but markup such
    // as comments around it.
    struct Case {
        const char* name;
        const char* content;  // nullptr: no file at all
    } cases[] = {
        {"missing file", nullptr},
        {"empty file", ""},
        {"plain text", "not xml at all"},
        {"tags crossed", "<a><b></a></b>"},
        {"unclosed", "<ORVAN><NFCE>"},
        {"two roots", "<a/><b/>"},
        {"text after the root", "<a/>trailing"},
        {"declaration only", "<?xml version=\"1.0\"?>\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::path p = dir_ / "in.xml";
        // All rows share one path. Removing the file first makes the missing-file row hold
        // wherever it stands in the table.
        fs::remove(p);
        if (c.content != nullptr) WriteFile(p, c.content);
        CMarkup x;
        // The object starts with a document and a current element, so the checks below prove that
        // a failed Load drops both. On a new object they would pass without Load doing anything.
        ASSERT_TRUE(x.SetDoc("<old><kept/></old>"));
        ASSERT_TRUE(x.FindElem());
        EXPECT_FALSE(x.Load(p.c_str()));
        EXPECT_EQ(x.GetDoc(), "");
        EXPECT_EQ(x.GetTagName(), "");
        EXPECT_FALSE(x.FindElem());
        EXPECT_FALSE(x.Save((dir_ / "out.xml").c_str())) << "nothing to save";
        EXPECT_FALSE(fs::exists(dir_ / "out.xml"));
    }
    CMarkup x;
    // A null pointer must come back as an ordinary failure, for text and for a path alike.
    EXPECT_FALSE(x.SetDoc(nullptr));
    EXPECT_FALSE(x.Load(nullptr));
}

// ---- encodings ----

TEST(XmlKitEncoding, TextsAreHandedOutAsWindows1252) {
    // doc holds the stored bytes and want the Windows-1252 result. In UTF-8 the pair C3 A3 becomes
    // E3 and E2 82 AC becomes 80, while a character without a Windows-1252 form becomes "?". Bytes
    // that are not valid UTF-8 pass unchanged. Under a Latin-1 declaration C3 A3 stays two bytes.
    // References are decoded once, so "&amp;#65;" gives "&#65;" and not "A".
    struct Case {
        const char* name;
        std::string doc;
        std::string want;
    } cases[] = {
        {"utf-8 accents", "<?xml version=\"1.0\" encoding=\"UTF-8\"?><r><v>Jo\xC3\xA3o Pa\xC3\xA7oca</v></r>",
         "Jo\xE3o Pa\xE7oca"},
        {"utf-8 euro and quotes", "<r><v>\xE2\x82\xAC \xE2\x80\x9Cx\xE2\x80\x9D \xE2\x80\x93 \xC5\xA0</v></r>",
         "\x80 \x93x\x94 \x96 \x8A"},
        {"no 1252 form", "<r><v>\xCE\xA9|\xE6\x97\xA5|\xF0\x9F\x98\x80|\xC2\x80</v></r>", "?|?|?|?"},
        {"invalid utf-8 passes", "<r><v>Jo\xE3o \x80 \xC3(</v></r>", "Jo\xE3o \x80 \xC3("},
        {"overlong form passes", "<r><v>\xC0\xAF</v></r>", "\xC0\xAF"},
        {"character references", "<r><v>&#227;&#xE7;&#8364;&#x4E2D;&amp;#65;&#65</v></r>", "\xE3\xE7\x80?&#65;&#65"},
        {"latin1 passes", "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><r><v>\xC3\xA3 \xE7</v></r>", "\xC3\xA3 \xE7"},
        {"latin1 lower case", "<?xml version=\"1.0\" encoding=\"iso-8859-1\"?><r><v>\xC3\xA3</v></r>", "\xC3\xA3"},
        {"latin1 short name", "<?xml version=\"1.0\" encoding=\"latin1\"?><r><v>\xC3\xA3</v></r>", "\xC3\xA3"},
        {"ISO8859-1", "<?xml version=\"1.0\" encoding=\"ISO8859-1\"?><r><v>\xC3\xA3</v></r>", "\xC3\xA3"},
        {"cp1252", "<?xml version=\"1.0\" encoding=\"cp1252\"?><r><v>\xC3\xA3\x80</v></r>", "\xC3\xA3\x80"},
        {"windows-1252 reference", "<?xml version=\"1.0\" encoding=\"windows-1252\"?><r><v>&#8364;&#233;</v></r>",
         "\x80\xE9"},
        {"CR LF read as LF", "<r><v>a\r\nb\rc</v></r>", "a\nb\nc"},
        {"cdata", "<r><v><![CDATA[<b> & \xC3\xA9]]></v></r>", "<b> & \xE9"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CMarkup x;
        ASSERT_TRUE(x.SetDoc(c.doc.c_str()));
        ASSERT_TRUE(FirstChild(x));
        EXPECT_EQ(x.GetChildData(), c.want);
        // Conversion happens on the way out. The stored text must keep its encoding, references
        // and line ends.
        EXPECT_EQ(x.GetDoc(), c.doc) << "reading changes nothing";
    }
}

TEST(XmlKitEncoding, Utf8FileWithAccentedNames) {
    CMarkup x;
    ASSERT_TRUE(x.Load((kData + "utf8_names.xml").c_str()));
    ASSERT_TRUE(x.FindElem("PRODUTOS"));
    ASSERT_TRUE(x.FindChildElem("PRODUTO"));
    ASSERT_TRUE(x.IntoElem());
    ASSERT_TRUE(x.FindChildElem("CLIENTE"));
    EXPECT_EQ(x.GetChildData(), "Jo\xE3o");
    ASSERT_TRUE(x.FindChildElem("DESCRICAO"));
    // The literal is split after \x93 because a hex escape takes in every hex digit that follows,
    // and the d of "doce" is one.
    EXPECT_EQ(x.GetChildData(), "Pa\xE7oca \x93" "doce\x94 \x80 1,50");
    // Names are converted as well, both ways.
    ASSERT_TRUE(x.FindChildElem("Observa\xE7\xE3o"));
    // The name was looked up with the single byte forms E7 and E3 and must be handed back in the
    // same form, although the file stores it as UTF-8.
    EXPECT_EQ(x.GetChildTagName(), "Observa\xE7\xE3o");
    EXPECT_EQ(x.GetChildAttrib("tipo"), "Not\xED" "cia");
    EXPECT_EQ(x.GetChildData(), "? ? ?");
}

// Without a declaration XML counts as UTF-8, but accented Windows-1252 bytes do not form valid
// UTF-8 here and pass through. The expected strings are therefore the same as for the UTF-8
// sample.
TEST(XmlKitEncoding, UndeclaredWindows1252FileReadsByteForByte) {
    CMarkup x;
    ASSERT_TRUE(x.Load((kData + "cp1252_nodecl.xml").c_str()));
    ASSERT_TRUE(x.FindElem("PRODUTOS"));
    ASSERT_TRUE(x.FindChildElem("PRODUTO"));
    ASSERT_TRUE(x.IntoElem());
    ASSERT_TRUE(x.FindChildElem("CLIENTE"));
    EXPECT_EQ(x.GetChildData(), "Jo\xE3o");
    ASSERT_TRUE(x.FindChildElem("DESCRICAO"));
    EXPECT_EQ(x.GetChildData(), "Pa\xE7oca \x93" "doce\x94 \x80 1,50");
}

TEST(XmlKitEncoding, WritesGoBackInTheDocumentsEncoding) {
    // 80, 93 and 94 are characters whose UTF-8 form is three bytes long. 81 has no character
    // assigned in Windows-1252, and it must still survive: it is stored as C2 81 in UTF-8 and
    // reads back as 81.
    const std::string value = "Pa\xE7oca \x80 \x93x\x94 \x81";
    struct Case {
        const char* name;
        const char* doc;
        std::string stored;
    } cases[] = {
        {"utf-8", "<?xml version=\"1.0\" encoding=\"UTF-8\"?><r><v/></r>",
         "Pa\xC3\xA7oca \xE2\x82\xAC \xE2\x80\x9Cx\xE2\x80\x9D \xC2\x81"},
        {"undeclared", "<r><v/></r>", "Pa\xC3\xA7oca \xE2\x82\xAC \xE2\x80\x9Cx\xE2\x80\x9D \xC2\x81"},
        {"latin1", "<?xml version=\"1.0\" encoding=\"latin1\"?><r><v/></r>", value},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CMarkup x;
        ASSERT_TRUE(x.SetDoc(c.doc));
        ASSERT_TRUE(FirstChild(x));
        ASSERT_TRUE(x.SetChildData(value.c_str()));
        ASSERT_TRUE(x.SetChildAttrib("n\xE3o", value.c_str()));
        std::string doc = x.GetDoc();
        // The surrounding ">" and "</v>" make the match cover the whole content of the element, so
        // stray bytes before or after the value would fail. The attribute check does the same with
        // its quotes.
        EXPECT_NE(doc.find(">" + c.stored + "</v>"), std::string::npos) << doc;
        EXPECT_NE(doc.find("=\"" + c.stored + "\""), std::string::npos) << doc;

        // A second object parses the written text, so the value has to come from the document
        // itself and not from anything x remembers.
        CMarkup y;
        ASSERT_TRUE(y.SetDoc(doc.c_str()));
        ASSERT_TRUE(FirstChild(y));
        EXPECT_EQ(y.GetChildData(), value);
        EXPECT_EQ(y.GetChildAttrib("n\xE3o"), value);
    }
}

TEST_F(XmlKitTest, Latin1FileRoundTripsByteForByte) {
    // Kept in memory as the reference for the final comparison, since Save overwrites the copy on
    // disk.
    const std::string original = ReadFile(kData + "latin1.xml");
    fs::path p = dir_ / "latin1.xml";
    WriteFile(p, original);
    CMarkup x;
    ASSERT_TRUE(x.Load(p.c_str()));
    ASSERT_TRUE(x.FindElem("ORVAN"));
    ASSERT_TRUE(x.FindChildElem("Loja"));
    EXPECT_EQ(x.GetChildData(), "Padaria S\xE3o Jo\xE3o");
    ASSERT_TRUE(x.FindChildElem("Marca"));
    // C3 A3 would be one character in UTF-8. In a file declared as Latin-1 it has to stay two.
    EXPECT_EQ(x.GetChildData(), "\xC3\xA3 \xE7\xE9");
    ASSERT_TRUE(x.FindChildElem("Obs"));
    ASSERT_TRUE(x.SetChildData("A\xE7\xFA" "car \x80"));
    ASSERT_TRUE(x.Save(p.c_str()));
    // The whole file is compared with the original after one replacement, so a change anywhere
    // else would show as well.
    EXPECT_EQ(ReadFile(p), Replace(original, "<Obs>antes</Obs>", "<Obs>A\xE7\xFA" "car \x80</Obs>"));
}

// ---- saving ----

TEST(XmlKitSave, UntouchedDocumentsComeBackUnchanged) {
    // Each text holds details that carry no meaning in XML and would be lost if the output were
    // rebuilt from parsed values: a byte order mark, CR LF, <e></e> against <closed/>, the
    // spelling of references, a DOCTYPE, CDATA and blank lines around the root.
    const char* const docs[] = {
        "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<r>\r\n  <a>x\r\ny</a><e></e>\r\n</r>\r\n",
        "<r><open></open><closed/><ws>  </ws><q k=\"a/b>c\" l=\"/\"></q></r>",
        "<r><v>&lt;&amp;&gt; &#233; &#xE9; &quot;q&quot; &apos;</v><w a=\"&#10;&lt;\"/></r>",
        "<!DOCTYPE r [<!ENTITY e \"x\">]>\n<r><?pi data?><!--c--><![CDATA[<&>]]></r>\n\n",
        "\n\n<r>\n\t\t<a/>\n</r>",
    };
    for (const char* doc : docs) {
        SCOPED_TRACE(doc);
        CMarkup x;
        ASSERT_TRUE(x.SetDoc(doc));
        EXPECT_EQ(x.GetDoc(), doc);
    }
}

TEST_F(XmlKitTest, SaveKeepsCommentsWhitespaceAndOrder) {
    const std::string original = ReadFile(kData + "layout.xml");
    fs::path p = dir_ / "Orvanlink.xml";
    WriteFile(p, original);
    // 0640 is read and write for the owner and read for the group. A file newly created under the
    // common umask of 022 would get 0644, so a lost mode is visible below.
    ASSERT_EQ(chmod(p.c_str(), 0640), 0);

    CMarkup x;
    ASSERT_TRUE(x.Load(p.c_str()));
    ASSERT_TRUE(x.FindElem("ORVAN"));
    ASSERT_TRUE(x.FindChildElem("NAO_FISCAL"));
    ASSERT_TRUE(x.IntoElem());
    ASSERT_TRUE(x.FindChildElem("NFCE"));
    ASSERT_TRUE(x.IntoElem());
    // cStat, xMotivo and ide are searched in the order they have in the file. With the order
    // changed, a later search would fail, because it does not go back.
    ASSERT_TRUE(x.FindChildElem("cStat"));
    ASSERT_TRUE(x.SetChildData("100"));
    ASSERT_TRUE(x.FindChildElem("xMotivo"));
    ASSERT_TRUE(x.SetChildData("Autorizado"));
    ASSERT_TRUE(x.FindChildElem("ide"));
    ASSERT_TRUE(x.IntoElem());
    ASSERT_TRUE(x.FindChildElem("serie"));
    ASSERT_TRUE(x.SetChildData("2"));
    // IntoElem made ide the main element, so this looks for emit among the siblings after ide.
    ASSERT_TRUE(x.FindElem("emit"));
    EXPECT_EQ(x.GetAttrib("nome"), "Lanchonete & Caf\xE9");
    EXPECT_EQ(x.GetAttrib("cod"), "2");
    ASSERT_TRUE(x.FindChildElem("xNome"));
    EXPECT_EQ(x.GetChildData(), "Padaria P\xE3o & Cia");
    ASSERT_TRUE(x.Save(p.c_str()));

    // The three edits cover the three ways an element can start out: an empty pair, a self-closed
    // tag that has to open into a pair, and existing text. All other bytes must match the
    // original.
    std::string want = original;
    want = Replace(want, "<cStat></cStat>", "<cStat>100</cStat>");
    want = Replace(want, "<xMotivo/>", "<xMotivo>Autorizado</xMotivo>");
    want = Replace(want, "<serie>1</serie>", "<serie>2</serie>");
    EXPECT_EQ(ReadFile(p), want);
    EXPECT_EQ(fs::status(p).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read)
        << "the replaced file keeps its mode";
    EXPECT_EQ(Listing(dir_), std::set<std::string>{"Orvanlink.xml"}) << "no temporary file left";

    CMarkup y;
    ASSERT_TRUE(y.Load(p.c_str()));
    ASSERT_TRUE(y.FindElem("ORVAN"));
    ASSERT_TRUE(y.FindChildElem("NOTA"));
    // This element stores its text as a CDATA section, which reads as plain text with its < and &
    // intact.
    EXPECT_EQ(y.GetChildData(), "a <b> & c");
}

TEST_F(XmlKitTest, FailedSaveReportsAndLeavesTheOriginal) {
    const std::string original = ReadFile(kData + "layout.xml");
    fs::path orig = dir_ / "Orvanlink.xml";
    WriteFile(orig, original);
    WriteFile(dir_ / "blocker", "a file where a folder should be");
    fs::create_directory(dir_ / "taken");
    // Gives the folder a known content, so the test can check that a failed Save neither adds to
    // it nor takes from it.
    WriteFile(dir_ / "taken" / "inside", "x");
    const std::set<std::string> before = Listing(dir_);

    // Failures that hold for root too, which ignores file permissions.
    struct Case {
        // Appending an empty component in the last row yields a path that ends in a slash, so it
        // names a folder and no file. In the rename row the path is fine as far as its parent
        // goes, and the failure comes only at the final step.
        const char* name;
        fs::path target;
    } cases[] = {
        {"folder does not exist", dir_ / "missing" / "Orvanlink.xml"},
        {"a file stands in the folder's place", dir_ / "blocker" / "Orvanlink.xml"},
        {"target is a folder, rename fails", dir_ / "taken"},
        {"no file name", dir_ / "taken" / ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CMarkup x;
        ASSERT_TRUE(x.Load(orig.c_str()));
        ASSERT_TRUE(x.FindElem("ORVAN"));
        ASSERT_TRUE(x.FindChildElem("NOTA"));
        // The document must differ from the file; otherwise the comparison after the failed Save
        // could not tell an untouched original from an overwritten one.
        ASSERT_TRUE(x.SetChildData("changed"));
        EXPECT_FALSE(x.Save(c.target.c_str()));
        EXPECT_EQ(ReadFile(orig), original);
        EXPECT_EQ(Listing(dir_), before) << "temporary file removed";
        // The listing above shows taken only as a name, so a temporary file left inside it would
        // be noticed only here.
        EXPECT_EQ(Listing(dir_ / "taken"), std::set<std::string>{"inside"});
        // The document is still whole and saves where it can.
        ASSERT_TRUE(x.Save(orig.c_str()));
        // The new value replaces the CDATA section as a whole, wrapper included, and is written as
        // ordinary text.
        EXPECT_EQ(ReadFile(orig), Replace(original, "<![CDATA[a <b> & c]]>", "changed"));
        // The successful Save has just changed the file. Restoring it gives the next row the same
        // starting point.
        WriteFile(orig, original);
    }
}

TEST_F(XmlKitTest, SaveCreatesAMissingFileAndFollowsALink) {
    CMarkup x;
    ASSERT_TRUE(x.AddElem("ORVAN"));
    ASSERT_TRUE(x.AddChildElem("NAO_FISCAL", "1"));
    ASSERT_TRUE(x.Save((dir_ / "new.xml").c_str()));
    // A document built from nothing gets no XML declaration, no line breaks and no newline at the
    // end.
    EXPECT_EQ(ReadFile(dir_ / "new.xml"), "<ORVAN><NAO_FISCAL>1</NAO_FISCAL></ORVAN>");

    // The link target is relative, so it resolves against the folder of the link and not against
    // the working directory of the test.
    fs::create_symlink("new.xml", dir_ / "link.xml");
    // Saving must not move the cursor: the child added before the first Save is still current and
    // can be edited again.
    ASSERT_EQ(x.GetChildTagName(), "NAO_FISCAL");
    ASSERT_TRUE(x.SetChildData("2"));
    ASSERT_TRUE(x.Save((dir_ / "link.xml").c_str()));
    // Renaming a new file over the link's path would turn the link into a regular file. Save has
    // to replace the file the link points to instead.
    EXPECT_TRUE(fs::is_symlink(dir_ / "link.xml"));
    EXPECT_EQ(ReadFile(dir_ / "new.xml"), "<ORVAN><NAO_FISCAL>2</NAO_FISCAL></ORVAN>");
}

// ---- values can never become markup ----

TEST(XmlKitEscaping, ValuesRoundTripAndLeaveTheStructureAlone) {
    // Some values would come back changed if they were written raw. A CR would read as LF, a tab
    // or newline in an attribute would read as a space, and "&amp;" would collapse to "&". They
    // round trip only if the writer escapes them.
    const char* const values[] = {
        "a < b & c > d",
        "</v><evil>x</evil><v>",
        "]]><!-- x -->",
        "&amp; stays literal &#65;",
        "quote \" apos ' equals =",
        "tab\tnewline\ncr\rend",
        "",
    };
    for (const char* v : values) {
        SCOPED_TRACE(v);
        CMarkup x;
        ASSERT_TRUE(x.SetDoc("<r>\n  <v>old</v>\n  <w/>\n</r>\n"));
        ASSERT_TRUE(FirstChild(x));
        ASSERT_TRUE(x.SetChildData(v));
        ASSERT_TRUE(x.SetChildAttrib("k", v));
        ASSERT_TRUE(x.SetAttrib("k", v));

        CMarkup y;
        ASSERT_TRUE(y.SetDoc(x.GetDoc().c_str())) << x.GetDoc();
        ASSERT_TRUE(y.FindElem("r"));
        EXPECT_EQ(y.GetAttrib("k"), v);
        // Searching without a name takes whatever comes first. Had "</v><evil>" gone in unescaped,
        // evil would turn up as a child of r and the names checked here would no longer be v
        // followed by w and nothing else.
        ASSERT_TRUE(y.FindChildElem());
        EXPECT_EQ(y.GetChildTagName(), "v");
        EXPECT_EQ(y.GetChildData(), v);
        EXPECT_EQ(y.GetChildAttrib("k"), v);
        ASSERT_TRUE(y.FindChildElem());
        EXPECT_EQ(y.GetChildTagName(), "w");
        EXPECT_FALSE(y.FindChildElem()) << "no element was injected";
    }
}

TEST(XmlKitEscaping, NamesThatWouldBreakMarkupAreRefused) {
    // The names cover an empty string, a blank, characters that end or split a tag or attribute,
    // and a digit or hyphen in first place, which XML does not allow there.
    const char* const names[] = {"", "bad name", "a><b", "x/y", "1abc", "-a", "a\"b", "a=b", "a&b"};
    for (const char* n : names) {
        SCOPED_TRACE(n);
        CMarkup x;
        ASSERT_TRUE(x.SetDoc("<r><v/></r>"));
        ASSERT_TRUE(FirstChild(x));
        EXPECT_FALSE(x.AddChildElem(n));
        EXPECT_FALSE(x.AddElem(n));
        EXPECT_FALSE(x.SetChildAttrib(n, "1"));
        EXPECT_EQ(x.GetDoc(), "<r><v/></r>");
    }
    CMarkup x;
    ASSERT_TRUE(x.SetDoc("<r><v/></r>"));
    ASSERT_TRUE(FirstChild(x));
    // Colon, hyphen, dot, digit and underscore are allowed after the first character, and so is a
    // letter outside ASCII, given as its Windows-1252 byte.
    EXPECT_TRUE(x.AddChildElem("ns:x-1.b_\xE7"));
    EXPECT_EQ(x.GetChildTagName(), "ns:x-1.b_\xE7");
}

TEST(XmlKitEscaping, DoctypeEntitiesAreNeverExpanded) {
    // inj stands for text containing markup and ext for an external file. Both references must be
    // handed out as literal text, so neither an element nor the content of that file gets into a
    // value.
    const std::string doc =
        "<?xml version=\"1.0\"?>\n"
        "<!DOCTYPE r [\n"
        "  <!ENTITY inj \"<evil>x</evil>\">\n"
        "  <!ENTITY ext SYSTEM \"file:///etc/hostname\">\n"
        "]>\n"
        "<r><v>&inj;|&ext;</v><w k=\"&inj;\"/></r>\n";
    CMarkup x;
    ASSERT_TRUE(x.SetDoc(doc.c_str()));
    ASSERT_TRUE(FirstChild(x));
    EXPECT_EQ(x.GetChildData(), "&inj;|&ext;");
    ASSERT_TRUE(x.FindChildElem());
    EXPECT_EQ(x.GetChildTagName(), "w");
    EXPECT_EQ(x.GetChildAttrib("k"), "&inj;");
    EXPECT_FALSE(x.FindChildElem());
    EXPECT_EQ(x.GetDoc(), doc);
}

TEST(XmlKitEscaping, DataIsNotSetOnAnElementWithChildren) {
    CMarkup x;
    // p holds an element, so setting text there would destroy it and is refused. In t a comment
    // splits the text in two: reading joins the parts to "ab", while writing puts "z" in place of
    // the first, removes the second and keeps the comment.
    ASSERT_TRUE(x.SetDoc("<r><p><c/></p><t>a<!--k-->b</t></r>"));
    ASSERT_TRUE(FirstChild(x));
    EXPECT_FALSE(x.SetChildData("x"));
    ASSERT_TRUE(x.FindChildElem("t"));
    EXPECT_EQ(x.GetChildData(), "ab");
    ASSERT_TRUE(x.SetChildData("z"));
    EXPECT_EQ(x.GetDoc(), "<r><p><c/></p><t>z<!--k--></t></r>");
    EXPECT_FALSE(x.SetData("x")) << "the root holds elements";
}

// ---- adding elements ----

TEST(XmlKitAdd, NewElementsGoWhereTheCursorSaysOnTheirOwnLine) {
    // act returns true when its steps went as the row expects. The rows about refusals therefore
    // negate the add call, and an empty current or child means that no such element is selected
    // afterwards.
    struct Case {
        const char* name;
        const char* doc;
        std::function<bool(CMarkup&)> act;
        // A new element copies the line layout around it. Inside p, indented by two spaces, the
        // child gets four, and with tabs it gets one more tab; a document on one line stays on one
        // line. An add without a value writes <c/>, while an empty string writes <c></c>.
        const char* want;
        const char* current;  // main tag name after the act
        const char* child;    // child tag name after the act
    } cases[] = {
        {"child at the end of a parent on its own line", "<r>\n  <a>1</a>\n  <b>2</b>\n</r>\n",
         [](CMarkup& x) { return x.FindElem() && x.AddChildElem("c", "3"); },
         "<r>\n  <a>1</a>\n  <b>2</b>\n  <c>3</c>\n</r>\n", "r", "c"},
        {"child after the current child", "<r>\n  <a>1</a>\n  <b>2</b>\n</r>\n",
         [](CMarkup& x) { return x.FindElem() && x.FindChildElem("a") && x.AddChildElem("c"); },
         "<r>\n  <a>1</a>\n  <c/>\n  <b>2</b>\n</r>\n", "r", "c"},
        {"child after a trailing comment", "<r>\n\t<a/>\n\t<!-- note -->\n</r>",
         [](CMarkup& x) { return x.FindElem() && x.AddChildElem("c", ""); },
         "<r>\n\t<a/>\n\t<!-- note -->\n\t<c></c>\n</r>", "r", "c"},
        {"child into an empty element", "<r>\n  <p></p>\n</r>",
         [](CMarkup& x) { return x.FindElem() && x.FindChildElem("p") && x.IntoElem() && x.AddChildElem("c", "x"); },
         "<r>\n  <p>\n    <c>x</c>\n  </p>\n</r>", "p", "c"},
        {"child into an element holding blanks", "<r>\n\t<p>\n\t</p>\n</r>",
         [](CMarkup& x) { return x.FindElem() && x.FindChildElem("p") && x.IntoElem() && x.AddChildElem("c"); },
         "<r>\n\t<p>\n\t\t<c/>\n\t</p>\n</r>", "p", "c"},
        {"compact document stays compact", "<r><a/></r>",
         [](CMarkup& x) { return x.FindElem() && x.AddChildElem("b", "<&>"); }, "<r><a/><b>&lt;&amp;&gt;</b></r>",
         "r", "b"},
        {"element after the current main element", "<r>\n\t<a/>\n\t<b/>\n</r>",
         [](CMarkup& x) { return x.FindElem() && x.FindChildElem("a") && x.IntoElem() && x.AddElem("n"); },
         "<r>\n\t<a/>\n\t<n/>\n\t<b/>\n</r>", "n", ""},
        {"element at the end of the level", "<r>\n\t<a/>\n\t<b/>\n</r>",
         [](CMarkup& x) {
             // The comma expression keeps the && chain going after ResetMainPos. With no main
             // element selected, AddElem appends at the end of the level, after b, instead of
             // directly behind a.
             return x.FindElem() && x.FindChildElem("a") && x.IntoElem() && (x.ResetMainPos(), true) &&
                    x.AddElem("n", "1");
         },
         "<r>\n\t<a/>\n\t<b/>\n\t<n>1</n>\n</r>", "n", ""},
        {"root of an empty document", "",
         [](CMarkup& x) { return x.AddElem("ORVAN") && x.AddChildElem("NAO_FISCAL", "x"); },
         "<ORVAN><NAO_FISCAL>x</NAO_FISCAL></ORVAN>", "ORVAN", "NAO_FISCAL"},
        {"no second root", "<?xml version=\"1.0\"?>\n<r/>\n",
         [](CMarkup& x) { return !x.AddElem("s") && x.FindElem() && !x.AddElem("s"); }, "<?xml version=\"1.0\"?>\n<r/>\n",
         "r", ""},
        {"no child without a main element", "<r/>", [](CMarkup& x) { return !x.AddChildElem("c"); }, "<r/>", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CMarkup x;
        // An empty doc stands for a CMarkup that has not been given any text, the state in which
        // AddElem creates the root.
        if (*c.doc != '\0') {
            ASSERT_TRUE(x.SetDoc(c.doc));
        }
        EXPECT_TRUE(c.act(x));
        EXPECT_EQ(x.GetDoc(), c.want);
        EXPECT_EQ(x.GetTagName(), c.current);
        EXPECT_EQ(x.GetChildTagName(), c.child);
    }
}

TEST_F(XmlKitTest, AddedSectionIsFoundAfterReload) {
    // The shape of an integrator setting: find or add NFCE/ITWORKS/IP, save, read back.
    fs::path p = dir_ / "Orvanlink.xml";
    WriteFile(p, "<ORVAN>\n  <NAO_FISCAL>\n    <NFCE>\n      <cStat/>\n    </NFCE>\n  </NAO_FISCAL>\n</ORVAN>\n");
    CMarkup x;
    ASSERT_TRUE(x.Load(p.c_str()));
    ASSERT_TRUE(x.FindElem("ORVAN"));
    ASSERT_TRUE(x.FindChildElem("NAO_FISCAL"));
    ASSERT_TRUE(x.IntoElem());
    ASSERT_TRUE(x.FindChildElem("NFCE"));
    ASSERT_TRUE(x.IntoElem());
    ASSERT_FALSE(x.FindChildElem("ITWORKS"));
    // The added element becomes the current child, so IntoElem can enter it at once. The failed
    // find left no child selected in NFCE, which is why the new one goes to the end, after cStat.
    ASSERT_TRUE(x.AddChildElem("ITWORKS"));
    ASSERT_TRUE(x.IntoElem());
    ASSERT_FALSE(x.FindChildElem("IP"));
    ASSERT_TRUE(x.AddChildElem("IP", "10.0.0.5"));
    // IP is the current child after its own add, so Porta lands right behind it.
    ASSERT_TRUE(x.AddChildElem("Porta", "9100"));
    ASSERT_TRUE(x.Save(p.c_str()));
    // ITWORKS is added empty and has to open up for its children. It sits at six spaces like
    // cStat, its children at eight, and its closing tag returns to six.
    EXPECT_EQ(ReadFile(p),
              "<ORVAN>\n  <NAO_FISCAL>\n    <NFCE>\n      <cStat/>\n      <ITWORKS>\n        <IP>10.0.0.5</IP>\n"
              "        <Porta>9100</Porta>\n      </ITWORKS>\n    </NFCE>\n  </NAO_FISCAL>\n</ORVAN>\n");

    CMarkup y;
    ASSERT_TRUE(y.Load(p.c_str()));
    ASSERT_TRUE(y.FindElem("ORVAN"));
    ASSERT_TRUE(y.FindChildElem("NAO_FISCAL"));
    ASSERT_TRUE(y.IntoElem());
    ASSERT_TRUE(y.FindChildElem("NFCE"));
    ASSERT_TRUE(y.IntoElem());
    ASSERT_TRUE(y.FindChildElem("ITWORKS"));
    ASSERT_TRUE(y.IntoElem());
    // IP has to be searched before Porta, the order in which they were added, because the child
    // search does not go back.
    ASSERT_TRUE(y.FindChildElem("IP"));
    EXPECT_EQ(y.GetChildData(), "10.0.0.5");
    ASSERT_TRUE(y.FindChildElem("Porta"));
    EXPECT_EQ(y.GetChildData(), "9100");
}

}  // namespace
