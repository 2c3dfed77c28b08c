// Demo step "cheque": a bank layout in the configuration file, then a cheque
// printed on the slip station with the amount and date in words.
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "Orvanlink.h"
#include "demo_steps.h"

namespace {

// Bank 1's layout; every element in the order the reader asks for it.
const char kCheques[] =
    "    <CHEQUES>\n"
    "      <TIMEOUT>5</TIMEOUT>\n"
    "      <MOEDA><SINGULAR>REAL</SINGULAR><PLURAL>REAIS</PLURAL><CENTAVOS>S</CENTAVOS></MOEDA>\n"
    "      <CHEQUE>\n"
    "        <CODIGO>1</CODIGO>\n"
    "        <VALOR><HORIZONTAL>54</HORIZONTAL><VERTICAL>43</VERTICAL></VALOR>\n"
    "        <EXTENSO><HORIZONTAL>10</HORIZONTAL><VERTICAL>30</VERTICAL></EXTENSO>\n"
    "        <PARA><HORIZONTAL>10</HORIZONTAL><VERTICAL>40</VERTICAL></PARA>\n"
    "        <CIDADE><HORIZONTAL>60</HORIZONTAL><VERTICAL>50</VERTICAL></CIDADE>\n"
    "        <DIA><HORIZONTAL>90</HORIZONTAL><VERTICAL>50</VERTICAL></DIA>\n"
    "        <MES><HORIZONTAL>100</HORIZONTAL><VERTICAL>50</VERTICAL></MES>\n"
    "        <ANO><HORIZONTAL>130</HORIZONTAL><VERTICAL>50</VERTICAL></ANO>\n"
    "        <ADICIONAL><HORIZONTAL>20</HORIZONTAL><VERTICAL>80</VERTICAL></ADICIONAL>\n"
    "      </CHEQUE>\n"
    "    </CHEQUES>\n";

// Adds the layout inside NAO_FISCAL unless the file has one already.
bool WriteLayout() {
    std::ifstream in("Orvanlink.xml", std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    std::string xml = text.str();
    if (xml.find("<CHEQUES>") != std::string::npos) return true;
    const size_t end = xml.find("</NAO_FISCAL>");
    if (end == std::string::npos) return false;
    xml.insert(end, kCheques);
    std::ofstream out("Orvanlink.xml", std::ios::binary | std::ios::trunc);
    out << xml;
    return static_cast<bool>(out);
}

int Cheque(const DemoContext& ctx) {
    if (!WriteLayout()) {
        fprintf(stderr, "cannot add CHEQUES to %s/Orvanlink.xml\n", ctx.dir.c_str());
        return 1;
    }
    printf("CHEQUES layout for bank 1 written to Orvanlink.xml\n");
    if (IniciaPorta(ctx.printer.c_str()) != 1) {
        fprintf(stderr, "IniciaPorta(%s) failed\n", ctx.printer.c_str());
        return 1;
    }
    char slip[8] = "";
    const int status = Le_Status_Slip(slip);
    printf("Le_Status_Slip = %d \"%s\" (waiting, top sensor, bottom sensor)\n", status, slip);
    const int printed = ImprimeCheque("001", "1.234,56", "31/12/2026", "PADARIA BOM PAO LTDA", "SAO PAULO", "");
    printf("ImprimeCheque(001, 1.234,56, 31/12/2026) = %d\n", printed);
    FechaPorta();
    return printed == 1 ? 0 : 1;
}

}  // namespace

DEMO_STEP("cheque", Cheque);
