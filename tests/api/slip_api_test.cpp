/*
 * Prints a cheque and reads the slip status through the library, then checks the simulator's view
 * of the positions and the logged frame. The positions come from the configuration, which also
 * makes each printing call open its own connection.
 */
#include "tests/api/api_fixture.h"

namespace apitest {
namespace {

using SlipApi = ApiTest;

// Printed coordinates run against the configured ones: HORIZONTAL 10 lands at 813 and 100 at 305,
// while VERTICAL 30 lands at 390 and 50 at 266.
const char kCheques[] =
    "    <AbreFechaAuto>1</AbreFechaAuto>\n"
    "    <CHEQUES><TIMEOUT>1</TIMEOUT><CHEQUE>"
    "<VALOR><HORIZONTAL>54</HORIZONTAL><VERTICAL>43</VERTICAL></VALOR>"
    "<EXTENSO><HORIZONTAL>10</HORIZONTAL><VERTICAL>30</VERTICAL></EXTENSO>"
    "<PARA><HORIZONTAL>10</HORIZONTAL><VERTICAL>40</VERTICAL></PARA>"
    "<CIDADE><HORIZONTAL>60</HORIZONTAL><VERTICAL>50</VERTICAL></CIDADE>"
    "<DIA><HORIZONTAL>90</HORIZONTAL><VERTICAL>50</VERTICAL></DIA>"
    "<MES><HORIZONTAL>100</HORIZONTAL><VERTICAL>50</VERTICAL></MES>"
    "<ANO><HORIZONTAL>130</HORIZONTAL><VERTICAL>50</VERTICAL></ANO>"
    "</CHEQUE></CHEQUES>\n";

// A POS program's cheque through the shared library: the port is opened
// around the call, the texts land at their positions, the frame is logged.
TEST_F(SlipApi, ChequeAndSlipStatusThroughTheLibrary) {
    StartPrinter();
    Load(Config(kCheques));
    Open();
    // Opening has already used connections, so the cheque is measured against this count and may
    // add just one.
    const int before = sim.Connections();
    EXPECT_EQ(api.ImprimeCheque("237", "10", "05/03/2025", "", "RECIFE", ""), 1);
    EXPECT_TRUE(WaitConnections(before + 1));
    Got();
    const std::string view = sim.View();
    EXPECT_NE(view.find("[AT 565,310]#10,00#\n"), std::string::npos) << view;
    EXPECT_NE(view.find("[AT 813,390]#DEZ REAIS#\n"), std::string::npos) << view;
    EXPECT_NE(view.find("[AT 361,266]05\n[STATUS 2]\n[SENSOR 1]\n[AT 305,266]MAR\xC3\x87O\n"), std::string::npos)
        << view;
    // PARA at 10 and 40 would land here; an empty payee must skip the move as well as the text.
    EXPECT_EQ(view.find("[AT 813,328]"), std::string::npos) << "no payee, no position";

    sim.SetStatus(5, 0x68);
    char status[4] = "";
    EXPECT_EQ(api.Le_Status_Slip(status), 1);
    EXPECT_STREQ(status, "100");
    // A null buffer gives 0 and is logged as an empty text.
    char* none = nullptr;
    EXPECT_EQ(api.LeMICR(none), 0);
    EXPECT_EQ(FrameLines(), (std::vector<std::string>{
                                "HLI ImprimeCheque", "HLI {\"237\", \"10\", \"05/03/2025\", \"\", \"RECIFE\", \"\"}",
                                "HLO {\"1\"}", "HLI Le_Status_Slip", "HLO {\"1\", \"100\"}", "HLI LeMICR",
                                "HLO {\"0\", \"\"}"}));
}

}  // namespace
}  // namespace apitest
