// The host link tool's template, control and text ids.
#pragma once

#include <cstdint>

namespace zolva::deploy {

namespace lkdlg {
inline constexpr unsigned HostPage = 20736;
inline constexpr unsigned Serial = 20737;
inline constexpr unsigned Ibm3278 = 20738;
inline constexpr unsigned Irma = 20739;
inline constexpr unsigned HostParams = 20742;
inline constexpr unsigned Lat = 20743;
inline constexpr unsigned TcpIp = 20745;
inline constexpr unsigned Communication = 20800;
}  // namespace lkdlg

namespace lkctl {
// The host page.
inline constexpr int Host = 30;
inline constexpr int Terminal = 31;
inline constexpr int Protocol = 32;
inline constexpr int Device = 33;
inline constexpr int Directory = 34;
inline constexpr int HostSettings = 300;
inline constexpr int DeviceSettings = 330;
inline constexpr int Save = 1;
inline constexpr int Cancel = 2;
inline constexpr int SaveAs = 8194;
// The host parameters: edits and their scroll bars.
inline constexpr int XferDelay = 2010;
inline constexpr int VortellDelay = 2011;
inline constexpr int ScriptSendDelay = 2012;
inline constexpr int XferScroll = 5001;
inline constexpr int VortellScroll = 5002;
inline constexpr int ScriptSendScroll = 5003;
// The serial line: the first button of each radio group, the port, the check boxes, the dial
// edits (2001 to 2004) and their labels (8001 to 8004).
inline constexpr int FirstBaud = 1000;
inline constexpr int FirstDataBits = 1100;
inline constexpr int FirstStopBits = 1200;
inline constexpr int FirstParity = 1300;
inline constexpr int Port = 1500;
inline constexpr int Modem = 1501;
inline constexpr int Disconnect = 1502;
inline constexpr int LocalEcho = 1503;
inline constexpr int Phone = 2001;
inline constexpr int PhoneLabel = 8001;
// The adapters, LAT and TCP/IP.
inline constexpr int Ibm3278Address = 2005;
inline constexpr int RamSegment = 2006;
inline constexpr int IrmaAddress = 2007;
inline constexpr int Service = 2008;
inline constexpr int NodeName = 2009;
inline constexpr int TcpService = 2020;
inline constexpr int TcpHost = 2021;
inline constexpr int TcpStack = 2022;
// The COMMUNICATION dialog.
inline constexpr int Names = 2110;
inline constexpr int Name = 2111;
inline constexpr int LinkMode = 2115;
inline constexpr int ScriptMode = 2116;
inline constexpr int Run = 8195;
inline constexpr int Edit = 8203;
}  // namespace lkctl

namespace lkstr {
inline constexpr int LinkWord = 20621;      // the engine's link command word
inline constexpr int SaveAsFilter = 20622;  // the Save As filter
inline constexpr int SaveAsTitle = 20623;
}  // namespace lkstr

// The tool's help context.
inline constexpr std::uint32_t kLinkHelpContext = 0x46000000u;

}  // namespace zolva::deploy
