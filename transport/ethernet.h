// A TCP transport to any IPv4 address and port that can put a six-digit
// length in front of every block, retries a send that did not complete, and
// reads single bytes. The printer session does not use it.
#pragma once

#include <ctime>

class Logger;

class CEthernet {
public:
    static constexpr int kFrameSize = 20480;
    static constexpr int kPrefixSize = 6;
    static constexpr int kReceiveMs = 500;  // receive time-out of a waiting read
    static constexpr int kSendTries = 3;
    static constexpr int kRetryPauseMs = 100;

    CEthernet();
    ~CEthernet();  // closes a held socket without logging
    CEthernet(const CEthernet&) = delete;
    CEthernet& operator=(const CEthernet&) = delete;

    // A null logger means no logging.
    void vSetLog(Logger* logger, unsigned char level);
    int iCEthernet_Open_Ethernet_Port(const char* address, int port, bool lengthPrefix);
    int iCEthernet_Close_Ethernet_Port();
    int iCEthernet_Send_Buffer(const unsigned char* data, int length);
    int iCEthernet_Receive_Char(unsigned char* byte, bool wait);
    int iCEthernet_Clear_Reception_Buffer();
    int iCEthernet_GetLastASB(unsigned char* byte) const;

    void vCEthernet_Set_Last_Comm_Error(int error) { m_iLastCommError = error; }
    int iCEthernet_Get_Last_Comm_Error() const { return m_iLastCommError; }
    int iCEthernet_Get_Comm_State() const { return m_iCommState; }
    void vCEthernet_Set_Comm_State(int state) { m_iCommState = state; }
    void vCEthernet_Purge_Message();
    void vCEthernet_Recover_Message();
    int iCEthernet_Get_Comm_Status() const { return 0; }
    bool bCEthernet_Is_Data_Available() const { return false; }
    int iCEthernet_Receive_Buffer() const { return 0; }

    int Descriptor() const { return m_iDescriptor; }

private:
    void Log(const char* text);
    void Dump(const char* title, const unsigned char* data, int length);

    int m_iDescriptor;  // -1: none
    unsigned char m_ucFrame[kFrameSize];
    int m_iFrameLength;
    unsigned char m_ucSavedFrame[kFrameSize];
    int m_iSavedLength;
    int m_iCommState;
    int m_iLastCommError;
    unsigned char m_ucLastASB;
    time_t m_tLastOpen;
    time_t m_tLastSend;
    Logger* m_pLogger;
    unsigned char m_ucLogLevel;
    char m_szAddress[64];
    int m_iPort;
    bool m_bLengthPrefix;
};
