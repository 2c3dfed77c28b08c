#include "nfce/qrcode.h"

#include <cstring>

#include "core/orvanlink.h"
#include "nfce/receipt.h"
#include "util/helpers.h"
#include "util/sha1.h"
#include "util/text.h"
#include "util/xmlkit.h"

namespace orvan {

namespace {

std::string Hex(const std::string& text) {
    std::string out(text.size() * 2 + 1, '\0');
    STR_TO_HEX(reinterpret_cast<const unsigned char*>(text.data()), static_cast<int>(text.size()), &out[0]);
    out.resize(text.size() * 2);
    return out;
}

}  // namespace

std::string QrHash(const std::string& parameters, const std::string& csc) {
    tSHA1Context ctx;
    SHA1_Init(&ctx);
    SHA1_Update(&ctx, parameters.data(), parameters.size());
    SHA1_Update(&ctx, csc.data(), csc.size());
    unsigned char digest[20];
    SHA1_End(&ctx, digest);
    char hex[41];
    STR_TO_HEX(digest, sizeof digest, hex);
    return hex;
}

std::string BuildQrText(const ST_NFCE_CONFIG& c, int version) {
    const std::string key = FieldText(c.chNFe), tpAmb = FieldText(c.tpAmb), token = FieldText(c.cIdToken);
    const std::string vNF = FieldText(c.vNF), digVal = Hex(FieldText(c.digVal));
    const std::string dhEmi = FieldText(c.dhEmi);
    std::string p;
    if (version <= 3) {
        p = "chNFe=" + key + "&nVersao=100&tpAmb=" + tpAmb;
        if (c.cDest[0] != '\0') p += "&cDest=" + FieldText(c.cDest);
        p += "&dhEmi=" + Hex(dhEmi) + "&vNF=" + vNF + "&vICMS=" + FieldText(c.vICMS) + "&digVal=" + digVal +
             "&cIdToken=" + token;
        p += "&cHashQRCode=" + QrHash(p, FieldText(c.CSC));
        return FieldText(c.UrlFiscoQRCode) + "?" + p;
    }
    p = key + "|2|" + tpAmb + "|";
    if (c.nProt[0] != '\0') {
        p += token;
    } else {
        // the day of the month of the emission; none in a short date
        const std::string day = dhEmi.size() >= 10 ? dhEmi.substr(8, 2) : std::string();
        p += day + "|" + vNF + "|" + digVal + "|" + token;
    }
    p += "|" + QrHash(p, FieldText(c.CSC));
    return FieldText(c.UrlFiscoQRCode) + "?p=" + p;
}

}  // namespace orvan

using namespace orvan;

int COrvanlink::dwNFCeObterDadosQrCode(ST_VENDA* sale) {
    if (sale == nullptr) return 0;
    char path[64];
    FormatText(path, sizeof path, "./%s", CONFIG_FILE_NAME);
    vLog("Tentando abrir o xml");
    vLog(path);
    CMarkup xml;
    if (xml.Load(path)) {
        vLog("Arquivo encontrado");
        if (xml.FindElem("ORVAN") && xml.IntoElem() && xml.FindElem("NAO_FISCAL") && xml.IntoElem() &&
            xml.FindElem("NFCE")) {
            ST_NFCE_CONFIG& c = sale->config;
            if (xml.FindChildElem("UrlFisco")) {
                SetField(c.UrlFisco, xml.GetChildData().c_str());
                SetField(c.UrlFiscoQRCode, c.UrlFisco);
            }
            if (xml.FindChildElem("UrlFiscoQRCode")) SetField(c.UrlFiscoQRCode, xml.GetChildData().c_str());
            if (xml.FindChildElem("cIdToken")) SetField(c.cIdToken, xml.GetChildData().c_str());
            if (xml.FindChildElem("CSC")) SetField(c.CSC, xml.GetChildData().c_str());
            return 1;
        }
    }
    vLog("Arquivo n\xE3o encontrado");
    return 0;
}

int COrvanlink::dwNFCeObterUrlQrCode(ST_VENDA* sale, int version) {
    if (sale == nullptr) return 0;
    ST_NFCE_CONFIG& c = sale->config;
    if (version <= 3) {
        vLog("Inicio da fun\xE7\xE3o de QR Code");
        // no authorisation: printed as a contingency receipt
        if (c.nProt[0] == '\0') SetField(c.tpEmis, "9");
    }
    const std::string text = BuildQrText(c, version);
    memset(c.qrCode, 0, sizeof c.qrCode);
    if (text.size() > kQrTextMax) {
        vLogf("Texto do QR Code com %zu caracteres excede o limite de %zu: recibo recusado", text.size(),
              kQrTextMax);
        return 0;
    }
    SetField(c.qrCode, text.c_str());
    return 1;
}
