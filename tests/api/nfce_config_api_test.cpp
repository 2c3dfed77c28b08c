// The NFCE section's entry points: frame lines as Windows-1252 bytes in the
// day log, secrets kept out of it, NULL for any text or output.
#include <functional>

#include "tests/api/api_fixture.h"

namespace apitest {

class NfceConfigApi : public ApiTest {
protected:
    // The section starts with a known error (cStat 999) and a CST_DEFAULT of 01, so the tests can
    // tell a value read back from one overwritten. xMotivo is written here as UTF-8, two bytes for
    // each accented letter, while the log lines expected below hold one byte for each.
    static std::string WithSection() {
        return Config("    <NFCE>\n      <CST_DEFAULT>01</CST_DEFAULT>\n      <cStat>999</cStat>\n"
                      "      <xMotivo>Rejei\xC3\xA7\xC3\xA3o</xMotivo>\n      <ide><cUF>35</cUF><nNF>1</nNF></ide>\n"
                      "      <emit><CNPJ>1</CNPJ></emit>\n    </NFCE>\n");
    }
};

TEST_F(NfceConfigApi, FrameLinesKeepSecretsOut) {
    Load(WithSection());
    char cStat[6] = "", xMotivo[513] = "";
    EXPECT_EQ(api.ORVAN_NFCe_Obter_Erro(cStat, xMotivo), 1);
    EXPECT_EQ(api.ORVAN_NFCe_Config_Padrao("02", "1,65", "7,60", "S"), 1);
    // The key decides what is masked, whatever its letter case: "csc" and "SENHA" log their value
    // as ***, "Usuario" logs it in full.
    EXPECT_EQ(api.ORVAN_NFCe_Config_Integrador("PAPERLESS", "csc", "segredo-1"), 1);
    EXPECT_EQ(api.ORVAN_NFCe_Config_Integrador("PAPERLESS", "SENHA", "segredo-2"), 1);
    EXPECT_EQ(api.ORVAN_NFCe_Config_Integrador("PAPERLESS", "Usuario", "loja"), 1);
    EXPECT_EQ(api.ORVAN_NFCe_Config_Ide("35", "VENDA", "0", "65", "1", "42", "", "1", "3550308", "4", "1", "2", "1",
                                        "1", "1", "0", "Orvan"),
              1);
    EXPECT_EQ(api.ORVAN_NFCe_Config_Emit("1", "Jo\xE3o", "", "1", "", "", "", "", "", "SP", ""), 1);
    const std::vector<std::string> want = {
        "HLI ORVAN_NFCe_Obter_Erro",
        "HLO {\"1\", \"999\", \"Rejei\xE7\xE3o\"}",
        "HLI ORVAN_NFCe_Config_Padrao",
        "HLI {\"02\", \"1,65\", \"7,60\", \"S\"}",
        "HLO {\"1\"}",
        "HLI ORVAN_NFCe_Config_Integrador",
        "HLI {\"PAPERLESS\", \"csc\", \"***\"}",
        "HLO {\"1\"}",
        "HLI ORVAN_NFCe_Config_Integrador",
        "HLI {\"PAPERLESS\", \"SENHA\", \"***\"}",
        "HLO {\"1\"}",
        "HLI ORVAN_NFCe_Config_Integrador",
        "HLI {\"PAPERLESS\", \"Usuario\", \"loja\"}",
        "HLO {\"1\"}",
        "HLI ORVAN_NFCe_Config_Ide",
        "HLI {\"35\", \"VENDA\", \"0\", \"65\", \"1\", \"42\", \"\", \"1\", \"3550308\", \"4\", \"1\", \"2\", \"1\", "
        "\"1\", \"1\", \"0\", \"Orvan\"}",
        "HLO {\"1\"}",
        "HLI ORVAN_NFCe_Config_Emit",
        "HLI {\"1\", \"Jo\xE3o\", \"\", \"1\", \"\", \"\", \"\", \"\", \"\", \"SP\", \"\"}",
        "HLO {\"1\"}",
    };
    // The whole vector is compared, so an extra, missing or reordered frame line fails too.
    // Obter_Erro takes only output buffers, so it has no argument line, and its outputs follow the
    // return value in the HLO line.
    EXPECT_EQ(FrameLines(), want);
    // Both secret values share this prefix, so one search over the whole log covers them,
    // including lines that are not frame lines.
    EXPECT_EQ(Log().find("segredo"), std::string::npos);
    // Masking touches only the log: the real value must still reach the configuration file, under
    // the key as the caller spelled it.
    EXPECT_NE(testsupport::ReadFile("Orvanlink.xml").find("<csc>segredo-1</csc>"), std::string::npos);
}

TEST_F(NfceConfigApi, EveryTextAndOutputMayBeNull) {
    Load(WithSection());
    const char* n = nullptr;
    EXPECT_EQ(api.ORVAN_NFCe_Obter_Erro(nullptr, nullptr), 1);
    EXPECT_EQ(api.ORVAN_NFCe_Config_Padrao(n, n, n, n), 1);
    // With no integrator named the call is refused with 0; the next line shows that a NULL value
    // alone is accepted when integrator and key are given.
    EXPECT_EQ(api.ORVAN_NFCe_Config_Integrador(n, n, n), 0);
    EXPECT_EQ(api.ORVAN_NFCe_Config_Integrador("OOBJ", "Pasta", n), 1);
    EXPECT_EQ(api.ORVAN_NFCe_Config_Ide(n, n, n, n, n, n, n, n, n, n, n, n, n, n, n, n, n), 1);
    EXPECT_EQ(api.ORVAN_NFCe_Config_Emit(n, n, n, n, n, n, n, n, n, n, n), 1);
    // The buffers start with other text, so the check on cStat passes only if the call really
    // wrote to it.
    char cStat[6] = "x", xMotivo[513] = "y";
    EXPECT_EQ(api.ORVAN_NFCe_Obter_Erro(cStat, xMotivo), 1);
    EXPECT_STREQ(cStat, "999");
    // The element held 01 at load, so finding it empty shows that the NULL passed to Config_Padrao
    // replaced the value rather than leaving it alone.
    EXPECT_NE(testsupport::ReadFile("Orvanlink.xml").find("<CST_DEFAULT></CST_DEFAULT>"), std::string::npos)
        << "NULL counts as empty";
}

}  // namespace apitest
