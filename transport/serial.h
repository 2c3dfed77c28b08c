// The printer transport: one serial port, USB printer device or TCP
// connection at a time, byte blocks out and single bytes in with a time-out.
// It knows nothing of printer commands. Every block sent and every byte
// received is dumped to the log ("LLO", "LLI").
#pragma once

#include <cstdint>

class Logger;

// Open request for a serial or USB port.
struct STSERIAL_CONFIG {
    int16_t sPort;       // 0: search the USB devices; 1 to 8: serial port
    int32_t iBaudRate;   // bits per second
    int16_t sParity;     // 'n', 'e'/'p', 'o'/'i' in either case
    int16_t sDataBits;   // 7 or 8
    int16_t sStopBits;   // 1 or 2
    char szDevice[267];  // empty: derived from sPort
};

class CSerial {
public:
    static constexpr int kFrameSize = 20480;
    static constexpr int kDefaultReceiveMs = 2000;
    static constexpr int kDrainMs = 50;

    CSerial();
    ~CSerial();  // closes the link without logging: the logger may be gone
    CSerial(const CSerial&) = delete;
    CSerial& operator=(const CSerial&) = delete;

    // A null logger switches logging off.
    void SetLog(Logger* logger, unsigned char level);
    Logger* LogTarget() const { return m_pLogger; }
    unsigned char LogLevel() const { return m_ucLogLevel; }
    int OpenPort(const STSERIAL_CONFIG* config);
    int OpenPortIP(const char* address);
    int SendBuffer(const unsigned char* data, int length);
    int ReceiveChar(unsigned char* byte, int timeoutMs);
    void ClearReceptionBuffer();
    int ClosePort();
    void GetLastASB(unsigned char* byte) const;
    // The check made before every send: 0 or 8. On USB it may reopen the device.
    int CheckLink();

    // Framing layer kept for its callers' sake; it talks to no device.
    int SendMessage();
    void PurgeMessage();
    int GetSentFrame(unsigned char* frame, int* length) const;
    int LastCommError() const { return m_iLastCommError; }
    int CommState() const { return m_iCommState; }

    int Descriptor() const { return m_iDescriptor; }
    bool IsUSB() const { return m_bUSB; }
    bool IsEthernet() const { return m_bEthernet; }
    const char* DevicePath() const { return m_szDevicePath; }

private:
    int CheckUsb();
    int Configure(const STSERIAL_CONFIG* config);
    void Log(const char* text);
    void Logf(const char* format, ...) __attribute__((format(printf, 2, 3)));
    void Dump(const char* title, const unsigned char* data, int length);

    int m_iDescriptor;  // -1: none
    bool m_bUSB;
    bool m_bEthernet;
    char m_szDevicePath[kFrameSize];
    int m_iCommState;  // 1 while a serial or USB port is open
    unsigned char m_ucLastASB;
    Logger* m_pLogger;
    unsigned char m_ucLogLevel;

    // The framing layer's buffers: kept in the object's layout though only
    // the frame and the last sent frame are ever read.
    unsigned char m_ucFrame[kFrameSize];
    int m_iFrameLength;
    [[maybe_unused]] unsigned char m_ucReceivedFrame[kFrameSize];
    [[maybe_unused]] int m_iReceivedLength;
    [[maybe_unused]] unsigned char m_ucSavedFrame[kFrameSize];
    [[maybe_unused]] int m_iSavedLength;
    unsigned char m_ucLastSentFrame[kFrameSize];
    int m_iLastSentLength;
    [[maybe_unused]] int m_iFieldCounter;
    int m_iLastCommError;
    int m_iSendState;  // 2 while the framing layer "sends"
};

// The one transport; defined by the core next to clsOrvanlink so that it is
// built first and destroyed last.
extern CSerial clsSerial_Host;

// The transport functions, all on clsSerial_Host.
void _vSerial_Set_Log(Logger* logger, unsigned char level);
int _iSerial_Open_Port(const STSERIAL_CONFIG* config);
int _iSerial_Open_PortIP(const char* address, int port, bool flag);  // port and flag unused
int _iSerial_Send_Buffer(const unsigned char* data, int length);
int _iSerial_Receive_Char(unsigned char* byte);  // waits up to 2,000 ms
int _iSerial_Receive_Char_Timeout(unsigned char* byte, int timeoutMs);
void _iSerial_Clear_Reception_Buffer();
int _iSerial_Close_Port();
void _iSerial_Get_Last_ASB(unsigned char* byte);

// The framing layer: nothing in the library calls it.
int _iSerial_Send_Message();
int _iSerial_Resend_Message();
void* _iSerial_Launch_Send_Thread(void* unused);
int _iSerial_Add_Field(const unsigned char* data, int length);
int _iSerial_Add_FieldEx(const unsigned char* data, int length, int type);
int _iSerial_Get_Field(int index, unsigned char* data, int* length);
int _iSerial_Get_FieldEx(int index, unsigned char* data, int* length, int type);
int _iSerial_Get_Field_Counter();
int _iSerial_Get_Sent_Frame(unsigned char* frame, int* length);
int _iSerial_Get_Received_Frame(unsigned char* frame, int* length);
int _iSerial_Get_Last_Comm_Error();
int _iSerial_Get_Comm_State();
int _iSerial_Get_Comm_Status();
void _vSerial_Purge_Message();
