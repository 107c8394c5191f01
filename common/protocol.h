// Message protocol between obd-agent and diag-panel over the local MQTT broker.
#pragma once

namespace protocol {

// Topics
inline constexpr const char* TOPIC_UI_TO_APP = "dt/ui_to_app/cmd";     // panel -> agent commands
inline constexpr const char* TOPIC_APP_TO_UI = "dt/app_to_ui/resp";    // agent -> panel replies
inline constexpr const char* TOPIC_UI_TO_FOTA = "dt/ui_to_fota/cmd";   // panel -> update service
inline constexpr const char* TOPIC_FOTA_TO_UI = "dt/fota_to_ui/resp";  // update service -> panel

// Broker
inline constexpr const char* AGENT_BROKER_HOST = "127.0.0.1";
inline constexpr const char* PANEL_BROKER_HOST = "localhost";
inline constexpr int BROKER_PORT = 1883;

// Packet envelope keys
inline constexpr const char* KEY_TYP = "TYP";
inline constexpr const char* KEY_CMD = "CMD";
inline constexpr const char* KEY_ERROR = "ERROR";
inline constexpr const char* KEY_DATA = "DATA";
inline constexpr const char* KEY_MSG = "msg";
inline constexpr const char* KEY_COUNT = "count";  // commands a QUEUEFULL or SUPERSEDED covers
inline constexpr const char* KEY_CAUSE = "CAUSE";  // why "NOECU" / "CANERR"

// Relay packet keys (DATA.method, DATA.params.msgid, DATA.params.DO.DOn)
inline constexpr const char* KEY_METHOD = "method";
inline constexpr const char* KEY_PARAMS = "params";
inline constexpr const char* KEY_MSGID = "msgid";
inline constexpr const char* KEY_DO = "DO";
inline constexpr const char* RELAY_METHOD_STATUS = "status";
inline constexpr const char* RELAY_MSGID_DO_VAL = "do_val";
inline constexpr const char* RELAY_KEY_FORMAT = "DO%d";
inline constexpr int RELAY_COUNT = 12;

// DTC reply arrays (also the show_dtc member names of config.json)
inline constexpr const char* DTC_STORED = "STRDTC";
inline constexpr const char* DTC_PENDING = "PNDDTC";
inline constexpr const char* DTC_PERMANENT = "PRMDTC";
// DTC reply member beside the arrays: how many codes did not fit the reply.
inline constexpr const char* KEY_LEFT_OUT = "LEFT_OUT";
// Members of a refused clear's "NORES" (DATA): the ECU's negative response code.
inline constexpr const char* KEY_NRC = "NRC";

// Families (TYP)
inline constexpr int TYP_OBD = 1;
inline constexpr int TYP_RELAY = 2;
inline constexpr int TYP_UPDATE = 4;

// Family-1 commands (CMD)
inline constexpr int CMD_STATUS = 0;       // agent status packets
inline constexpr int CMD_READ_DTC = 1;
inline constexpr int CMD_LIVE = 2;
inline constexpr int CMD_IDLE = 3;
inline constexpr int CMD_CLEAR_DTC = 4;
inline constexpr int CMD_READINESS = 5;     // lamp, code count and monitors
inline constexpr int CMD_FREEZE_FRAME = 6;  // freeze frames of the stored codes
inline constexpr int CMD_INFO_IDLE = 7;    // information page opened
inline constexpr int CMD_RELOAD = 10;      // reload config.json
inline constexpr int CMD_LOGIN_IDLE = 11;  // login success; retained at every panel connection
inline constexpr int CMD_RELAY_SET = 1;    // family 2

// Status words (DATA.msg of agent status packets)
inline constexpr const char* ST_NOECU = "NOECU";
inline constexpr const char* ST_ECU = "ECU";
inline constexpr const char* ST_GOTECU = "GOTECU";
inline constexpr const char* ST_MODEDETECTED = "MODEDETECTED";
inline constexpr const char* ST_GOTINFO = "GOTINFO";
inline constexpr const char* ST_GOTPID = "GOTPID";
inline constexpr const char* ST_SAVSUC = "SAVSUC";
inline constexpr const char* ST_WRNGCFG = "WRNGCFG";
inline constexpr const char* ST_CANERR = "CANERR";
inline constexpr const char* ST_COMER = "COMER";
inline constexpr const char* ST_NORES = "NORES";
inline constexpr const char* ST_DTC_CLEARED = "DTC_CLEARED";
// A command the agent did not take: its queue was full ("QUEUEFULL"), or a
// newer live or idle request replaced it before it ran ("SUPERSEDED").
inline constexpr const char* ST_QUEUEFULL = "QUEUEFULL";
inline constexpr const char* ST_SUPERSEDED = "SUPERSEDED";

}  // namespace protocol
