// The NFCE section of Orvanlink.xml: reader, integrator choice, writers, last
// error; and the product catalogue.
#include "nfce/config.h"

#include <cstring>
#include <string>

#include "core/config.h"
#include "core/orvanlink.h"
#include "nfce/sale_file.h"
#include "util/text.h"

namespace orvan {

bool LoadNfceSection(CMarkup& xml, bool* loaded) {
    char path[64];
    FormatText(path, sizeof path, "./%s", CONFIG_FILE_NAME);
    const bool ok = xml.Load(path);
    if (loaded != nullptr) *loaded = ok;
    if (!ok) return false;
    return xml.FindElem("ORVAN") && xml.IntoElem() && xml.FindElem("NAO_FISCAL") && xml.IntoElem() &&
           xml.FindElem("NFCE");
}

bool IsElementName(const char* name) {
    if (name == nullptr || *name == '\0') return false;
    for (const char* p = name; *p; ++p) {
        const unsigned char c = static_cast<unsigned char>(*p);
        const bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
        const bool rest = (c >= '0' && c <= '9') || c == '-' || c == '.';
        if (!letter && (p == name || !rest)) return false;
    }
    return true;
}

}  // namespace orvan

using namespace orvan;

namespace {

void ConfigPath(char (&path)[64]) { FormatText(path, sizeof path, "./%s", CONFIG_FILE_NAME); }

// The child's text cut to 128 bytes, then to the field.
template <size_t N>
bool ReadChild(CMarkup& xml, const char* name, char (&field)[N], const char* whenEmpty = nullptr) {
    if (!xml.FindChildElem(name)) return false;
    char value[129];
    CopyText(value, sizeof value, xml.GetChildData().c_str());
    SetField(field, value[0] == '\0' && whenEmpty != nullptr ? whenEmpty : value);
    return true;
}

const char* Text(const char* s) { return s != nullptr ? s : ""; }

}  // namespace

int COrvanlink::dwNFCeLerXMLConfiguracao(ST_NFCE_CONFIG* c) {
    vLog("Fun\xE7\xE3o dwNFCeLerXMLConfiguracao");
    CMarkup xml;
    bool loaded = false;
    if (LoadNfceSection(xml, &loaded)) {
        ReadChild(xml, "CST_DEFAULT", c->CST_DEFAULT, "0,00");
        ReadChild(xml, "PIS_DEFAULT", c->PIS_DEFAULT, "0,00");
        ReadChild(xml, "COFINS_DEFAULT", c->COFINS_DEFAULT, "0,00");
        if (xml.FindChildElem("SimplesNacional")) {
            const char first = xml.GetChildData().c_str()[0];
            if (first == 'N' || first == 'n' || first == '0') c->SimplesNacional = 0;
            if (first == 'S' || first == 's' || first == '1') c->SimplesNacional = 1;
        }
        // The child found last becomes the main position: ide is searched after it.
        xml.IntoElem();
        if (xml.FindElem("ide")) {
            ReadChild(xml, "cUF", c->cUF);
            ReadChild(xml, "cNF", c->cNF);
            ReadChild(xml, "natOp", c->natOp);
            ReadChild(xml, "indPag", c->indPag);
            ReadChild(xml, "mod", c->mod);
            ReadChild(xml, "serie", c->serie);
            ReadChild(xml, "nNF", c->nNF);
            ReadChild(xml, "dhEmi", c->dhEmi);
            ReadChild(xml, "tpNF", c->tpNF);
            ReadChild(xml, "idDest", c->idDest);
            ReadChild(xml, "cMunFG", c->cMunFG);
            ReadChild(xml, "tpImp", c->tpImp);
            ReadChild(xml, "tpEmis", c->tpEmis, "1");
            ReadChild(xml, "tpAmb", c->tpAmb, "1");
            ReadChild(xml, "finNFe", c->finNFe);
            ReadChild(xml, "indFinal", c->indFinal);
            ReadChild(xml, "indPres", c->indPres);
            ReadChild(xml, "verProc", c->verProc);
        }
        if (xml.FindElem("emit")) {
            ReadChild(xml, "CNPJ", c->CNPJ);
            ReadChild(xml, "CPF", c->CPF);
            ReadChild(xml, "xNome", c->xNome);
            ReadChild(xml, "IE", c->IE);
            ReadChild(xml, "CRT", c->CRT);
            if (xml.FindChildElem("enderEmit") && xml.IntoElem()) {
                ReadChild(xml, "xLgr", c->xLgr);
                ReadChild(xml, "nro", c->nro);
                ReadChild(xml, "xBairro", c->xBairro);
                ReadChild(xml, "cMun", c->cMun);
                ReadChild(xml, "xMun", c->xMun);
                ReadChild(xml, "UF", c->UF);
                ReadChild(xml, "CEP", c->CEP);
                xml.OutOfElem();
            }
        }
    }
    if (loaded) {
        char path[64];
        ConfigPath(path);
        vLog("Caminho do XML acessado:");
        vLog(path);
        vLog("Lendo o n\xFAmero e serie da nota que ser\xE1 utilizado");
        vLog("Serie:");
        vLog(c->serie);
        vLog("N\xFAmero");
        vLog(c->nNF);
    }
    return 1;
}

int COrvanlink::dwCheckPartner() {
    // Both lines go to the day file whatever the configured level.
    char path[64];
    ConfigPath(path);
    CMarkup xml;
    const bool section = LoadNfceSection(xml);
    clsLogger.LogLine(path, 1);
    if (section) {
        static const char* const kPartners[] = {"ITWORKS", "PAPERLESS", "OOBJ", "TECNOSPEED", "EDICOM"};
        for (int i = 0; i < 5; ++i) {
            xml.ResetChildPos();
            if (xml.FindChildElem(kPartners[i])) return i + 1;
        }
    }
    clsLogger.LogLine("ERRO AO ABRIR O XML DE CONFIGURA\xC7\xC3O", 1);
    return 0;
}

int COrvanlink::dwNFCeLerXMLProduto(ST_NFCE_PRODUTO* p, const char* codigo) {
    memset(p, 0, sizeof *p);
    char path[64];
    FormatText(path, sizeof path, "./%s", PRODUCT_FILE_NAME);
    CMarkup xml;
    if (!xml.Load(path)) return -20;
    if (!xml.FindElem("PRODUTOS") || !xml.IntoElem()) return -19;
    while (xml.FindElem("PRODUTO")) {
        xml.ResetChildPos();
        if (!xml.FindChildElem("CODIGO")) continue;
        char code[129];
        CopyText(code, sizeof code, xml.GetChildData().c_str());
        if (strcmp(code, Text(codigo)) != 0) continue;
        ReadChild(xml, "EAN", p->EAN);
        ReadChild(xml, "DESCRICAO", p->DESCRICAO);
        ReadChild(xml, "NCM", p->NCM);
        ReadChild(xml, "CST", p->CST);
        ReadChild(xml, "PIS", p->PIS);
        ReadChild(xml, "COFINS", p->COFINS);
        ReadChild(xml, "COMBUSTIVEL", p->COMBUSTIVEL);
        return 1;
    }
    return -19;
}

namespace {

// Saves the configuration; a failure is logged.
bool SaveConfig(COrvanlink& o, CMarkup& xml) {
    char path[64];
    ConfigPath(path);
    if (xml.Save(path)) return true;
    o.vLog("Erro ao gravar o XML de configura\xE7\xE3o");
    return false;
}

}  // namespace

int COrvanlink::dwNFCeAtualizaSerieNumero(const char* serie, const char* nNF) {
    char path[64];
    ConfigPath(path);
    CMarkup xml;
    bool loaded = false;
    const bool section = LoadNfceSection(xml, &loaded);
    if (!loaded) return 0;
    vLog("Caminho do XML acessado:");
    vLog(path);
    vLog("Gravando o n\xFAmero e serie da nota que ser\xE1 utilizado");
    vLog("Serie:");
    vLog(Text(serie));
    vLog("N\xFAmero");
    vLog(Text(nNF));
    // Without ide/nNF the number would be lost in silence: refuse instead.
    if (!section || !xml.IntoElem() || !xml.FindElem("ide")) {
        vLog("Grupo ide n\xE3o encontrado: n\xFAmero da nota n\xE3o gravado");
        return 0;
    }
    if (xml.FindChildElem("serie")) xml.SetChildData(Text(serie));
    if (!xml.FindChildElem("nNF")) {
        vLog("Elemento nNF n\xE3o encontrado: n\xFAmero da nota n\xE3o gravado");
        return 0;
    }
    xml.SetChildData(Text(nNF));
    return SaveConfig(*this, xml) ? 1 : 0;
}

int COrvanlink::dwNFCeAtualizaErro(const char* cStat, const char* xMotivo) {
    CMarkup xml;
    if (!LoadNfceSection(xml)) return 1;
    if (xml.FindChildElem("cStat")) xml.SetChildData(Text(cStat));
    if (xml.FindChildElem("xMotivo")) xml.SetChildData(Text(xMotivo));
    SaveConfig(*this, xml);
    return 1;
}

int COrvanlink::dwNFCeObterErro(char* cStat, char* xMotivo) {
    CMarkup xml;
    if (!LoadNfceSection(xml)) return 0;
    if (xml.FindChildElem("cStat") && cStat != nullptr) CopyTextN(cStat, 6, xml.GetChildData().c_str(), 5);
    if (xml.FindChildElem("xMotivo") && xMotivo != nullptr)
        CopyTextN(xMotivo, 513, xml.GetChildData().c_str(), 512);
    return 1;
}

int COrvanlink::dwNFCeConfigPadrao(const char* cst, const char* pis, const char* cofins, const char* simples) {
    CMarkup xml;
    bool loaded = false;
    const bool section = LoadNfceSection(xml, &loaded);
    if (!loaded) return 0;
    if (section) {
        if (xml.FindChildElem("CST_DEFAULT")) xml.SetChildData(Text(cst));
        if (xml.FindChildElem("PIS_DEFAULT")) xml.SetChildData(Text(pis));
        if (xml.FindChildElem("COFINS_DEFAULT")) xml.SetChildData(Text(cofins));
        if (xml.FindChildElem("SimplesNacional")) xml.SetChildData(Text(simples));
    }
    return SaveConfig(*this, xml) ? 1 : 0;
}

int COrvanlink::dwNFCeConfigIntegrador(const char* element, const char* key, const char* value) {
    // An empty name would match any element in the kit's searches.
    if (!IsElementName(element) || !IsElementName(key)) {
        vLog("Nome de elemento inv\xE1lido");
        return 0;
    }
    CMarkup xml;
    bool loaded = false;
    const bool section = LoadNfceSection(xml, &loaded);
    if (!loaded) return 0;
    if (!section) {
        vLog("Se\xE7\xE3o NFCE n\xE3o encontrada no XML de configura\xE7\xE3o");
        return 0;
    }
    xml.IntoElem();
    if (!xml.FindElem(element) && !xml.AddElem(element)) return 0;
    if (!xml.FindChildElem(key) && !xml.AddChildElem(key)) return 0;
    xml.SetChildData(Text(value));
    return SaveConfig(*this, xml) ? 1 : 0;
}

void COrvanlink::vAtualizaTag(CMarkup& xml, const char* name, const char* value) {
    const bool found = xml.FindChildElem(name);
    if (value == nullptr || *value == '\0') return;
    // A missing child goes right after the one found last, where the reader looks for it.
    if (found || xml.InsertChildElem(name)) xml.SetChildData(value);
}

namespace {

// Loads the section and enters the group; 0 when the file cannot be loaded,
// -1 when the group is missing (the file is saved all the same), 1 inside it.
int EnterGroup(COrvanlink& o, CMarkup& xml, const char* group) {
    bool loaded = false;
    const bool section = LoadNfceSection(xml, &loaded);
    if (!loaded) return 0;
    if (section && xml.IntoElem() && xml.FindElem(group)) return 1;
    o.vLogf("Grupo %s n\xE3o encontrado no XML de configura\xE7\xE3o", group);
    return -1;
}

}  // namespace

int COrvanlink::dwNFCeConfigIde(const char* cUF, const char* natOp, const char* indPag, const char* mod,
                                const char* serie, const char* nNF, const char* dhEmi, const char* idDest,
                                const char* cMunFG, const char* tpImp, const char* tpEmis, const char* tpAmb,
                                const char* finNFe, const char* indFinal, const char* indPres,
                                const char* procEmi, const char* verProc) {
    CMarkup xml;
    const int group = EnterGroup(*this, xml, "ide");
    if (group == 0) return 0;
    if (group == 1) {
        const char* const names[] = {"cUF",    "natOp",  "indPag", "mod",      "serie",   "nNF",
                                     "dhEmi",  "idDest", "cMunFG", "tpImp",    "tpEmis",  "tpAmb",
                                     "finNFe", "indFinal", "indPres", "procEmi", "verProc"};
        const char* const values[] = {cUF,   natOp, indPag, mod,    serie,    nNF,     dhEmi,   idDest, cMunFG,
                                      tpImp, tpEmis, tpAmb, finNFe, indFinal, indPres, procEmi, verProc};
        for (size_t i = 0; i < sizeof names / sizeof names[0]; ++i) vAtualizaTag(xml, names[i], values[i]);
    }
    return SaveConfig(*this, xml) ? 1 : 0;
}

int COrvanlink::dwNFCeConfigEmit(const char* CNPJ, const char* xNome, const char* IE, const char* CRT,
                                 const char* xLgr, const char* nro, const char* xBairro, const char* cMun,
                                 const char* xMun, const char* UF, const char* CEP) {
    CMarkup xml;
    const int group = EnterGroup(*this, xml, "emit");
    if (group == 0) return 0;
    if (group == 1) {
        vAtualizaTag(xml, "CNPJ", CNPJ);
        vAtualizaTag(xml, "xNome", xNome);
        vAtualizaTag(xml, "IE", IE);
        vAtualizaTag(xml, "CRT", CRT);
        if ((xml.FindChildElem("enderEmit") || xml.InsertChildElem("enderEmit")) && xml.IntoElem()) {
            const char* const names[] = {"xLgr", "nro", "xBairro", "cMun", "xMun", "UF", "CEP"};
            const char* const values[] = {xLgr, nro, xBairro, cMun, xMun, UF, CEP};
            for (size_t i = 0; i < 7; ++i) vAtualizaTag(xml, names[i], values[i]);
            xml.OutOfElem();
        }
    }
    return SaveConfig(*this, xml) ? 1 : 0;
}
