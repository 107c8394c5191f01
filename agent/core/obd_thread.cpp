#include "agent/core/obd_thread.h"

#include <chrono>
#include <cstdio>
#include <thread>

#include "agent/bus/can_interface.h"
#include "agent/bus/can_link_watch.h"
#include "agent/bus/isotp_exchange.h"
#include "agent/bus/no_ecu_cause.h"
#include "agent/core/command_dispatch.h"
#include "agent/core/command_intake.h"
#include "agent/core/config_restore.h"
#include "agent/core/layer_wiring.h"
#include "agent/core/service_keepalive.h"
#include "agent/ground/config.h"
#include "agent/ground/ecu_list.h"
#include "agent/ground/thread_state.h"
#include "agent/messaging/mqtt_link.h"
#include "agent/messaging/status_packet.h"
#include "agent/obd/ecu_info_file.h"
#include "agent/obd/supported_pid_probe.h"
#include "agent/obd/vehicle_info.h"
#include "common/paths.h"
#include "common/protocol.h"

bool g_identification_due = false;
int32_t g_flg_supported_pid_list = 0;  // the cache matches the ECU (information step completed)

namespace {

using std::chrono::milliseconds;

constexpr const char* CAN_IFNAME = "can0";
constexpr int IDLE_PASSES_BETWEEN_PROBES = 4;  // a probe every fifth idle pass
constexpr int TOLERATED_NEGATIVE_ANSWERS = 3;
constexpr int MAX_COMMAND_RETRIES = 3;         // a failing command runs four times
constexpr auto PASS_PAUSE = milliseconds(1000);
constexpr auto SOCKET_RETRY_PAUSE = milliseconds(100);
constexpr auto STATE_POLL = milliseconds(10);

// Counters of the thread, cleared at its start.
int s_socket_retry_count = 0;
int s_current_cmd = 0;
int s_cmd_retry_count = 0;
bool s_cmd_executed = false;  // the current command has run at least once
int s_heartbeat_pass_count = 0;
int s_negative_answer_count = 0;
bool s_restored_last_pass = false;
bool s_can_fault_reported = false;  // "CANERR" went out for the current run of failures

// A step of the set-up that failed and will be tried again (configuration,
// detection without an ECU, identification that could not be told) waits up
// to its pause and then gives way to a queued command. A command that came
// while the set-up went well waits for its end (identified, or found absent).
void pause_set_up(milliseconds pause) {
  if (wait_for_command(pause)) change_obd2_thrd_state(obd_state::cmd_received);
}

int publish_status(const char* word, int error) {
  return publish_status_packet(protocol::CMD_STATUS, error, word);
}

// "NOECU" or "CANERR" with why: the panel tells the driver what to check.
int publish_status_with_cause(const char* word, const char* cause) {
  char packet[STATUS_PKT_SIZE];
  if (create_pkt_with_cause(packet, protocol::TYP_OBD, protocol::CMD_STATUS, 1, word, cause) == 0)
    return 0;
  return MQTT_Publish_Data_quietly(TOPIC_SLOT_RESP, packet);
}

void build_heartbeat_request(uint8_t* request) { prepare_request(request, 0x02, 0x01, 0x00); }

void print_loaded_config() {
  printf("=== CAN Config ===\n");
  printf("Padding: %d\n", g_can_padding);
  printf("Bitrate: %d\n", g_can_bitrate);
  printf("\n=== Live Sensors ===\n");
  for (int i = 0; i < g_live_sensor_count && i < MAX_LIVE_SENSORS; ++i)
    printf("Sensor %d: %s\n", i + 1, g_live_sensor_names[i]);
  printf("\n=== DTC Names ===\n");
  for (int i = 0; i < g_dtc_count && i < MAX_DTC_KINDS; ++i)
    printf("DTC %d: %s\n", i + 1, g_dtc_names[i]);
}

void publish_wrong_config() {
  if (publish_status(protocol::ST_WRNGCFG, 1) == 0)
    printf("OBD2_ERROR : Error while publishing wrong config error packet.\n");
}

// A bring-up that keeps failing (interface missing, bit rate refused, no
// CAP_NET_ADMIN) is retried every pass; the panel hears "CANERR" once per run,
// as soon as the link to it can carry it.
void report_can_setup_failure() {
  printf("OBD2_ERROR : CAN SETUP FAILED.\n");
  if (!s_can_fault_reported &&
      publish_status_with_cause(protocol::ST_CANERR, can_setup_failure_cause(CAN_IFNAME)) != 0)
    s_can_fault_reported = true;
}

// The interface went down, away or was re-created under the sockets: bring it
// up again and open new sockets, in place, so that the state (idle, live
// data) goes on once the link is back. True when the link was lost and is
// usable again.
bool repair_can_link() {
  const char* fault = can_link_fault(CAN_IFNAME);
  if (fault == nullptr) {
    // Set up again by another hand (an operator's "ip link set can0 up")
    // after this thread's own attempt failed.
    if (!s_can_fault_reported) return false;
    s_can_fault_reported = false;
    printf("OBD2_INFO : CAN link restored.\n");
    return true;
  }
  printf("OBD2 WARN: CAN link lost (%s), setting %s up again\n", fault, CAN_IFNAME);
  if (can_setup(CAN_IFNAME, g_can_bitrate) == 0) {
    report_can_setup_failure();
    return false;
  }
  if (init_can_socket() == 0) {
    printf("OBD2_ERROR : INIT CAN SOCKET FAILED -> RETRYING[%d]\n", s_socket_retry_count);
    ++s_socket_retry_count;
    return false;
  }
  s_can_fault_reported = false;
  printf("OBD2_INFO : CAN link restored.\n");
  return true;
}

// One pass of state 10; true when it moved on to the sockets. A pass right
// after restoring the factory copy retries at once; every other failing pass
// waits about a second, so a file that stays unusable or a bus that stays
// down is reported once a second instead of in a busy loop.
bool load_config_and_set_up_can() {
  int mended = 0;
  if (load_config_json(paths::CONFIG_JSON, paths::DEFAULT_CONFIG_JSON, &mended) == 0) {
    printf("OBD2_ERROR : Error while parsing json.\n");
    restore_default_config(paths::CONFIG_JSON, paths::DEFAULT_CONFIG_JSON);
    publish_wrong_config();
    bool retry_at_once = !s_restored_last_pass;
    s_restored_last_pass = true;
    if (!retry_at_once) pause_set_up(PASS_PAUSE);
    else if (command_waiting()) change_obd2_thrd_state(obd_state::cmd_received);
    return false;
  }
  s_restored_last_pass = false;
  // Mended members were written back: the next load finds a sound file, so
  // this is said once.
  if (mended > 0) publish_wrong_config();
  print_loaded_config();
  if (g_can_bitrate <= 0) {
    printf("OBD2_ERROR : Incorrect bitrate\n");
    publish_wrong_config();
    pause_set_up(PASS_PAUSE);
    return false;
  }
  if (can_setup(CAN_IFNAME, g_can_bitrate) == 0) {
    report_can_setup_failure();
    pause_set_up(PASS_PAUSE);
    return false;
  }
  s_can_fault_reported = false;
  return true;
}

void step_config_load() {
  if (load_config_and_set_up_can()) begin_set_up(obd_state::socket_init);
}

void step_socket_init() {
  if (init_can_socket() != 0) {
    g_identification_due = true;
    begin_set_up(obd_state::mode_detect);
    return;
  }
  printf("OBD2_ERROR : INIT CAN SOCKET FAILED -> RETRYING[%d]\n", s_socket_retry_count);
  ++s_socket_retry_count;
  std::this_thread::sleep_for(SOCKET_RETRY_PAUSE);
  begin_set_up(obd_state::socket_init);
}

void step_mode_detect() {
  uint8_t request[8];
  build_heartbeat_request(request);
  static ecu_answer answers[MAX_ANSWERING_ECUS];
  int answered = 0;
  detection_result result = detect_ecus(request, sizeof request, answers, MAX_ANSWERING_ECUS,
                                        &answered);
  if (result == detection_result::none) {
    printf("OBD2_ERROR : ECU MODE DETECTION FAILED. Retrying...\n");
    const char* cause = no_ecu_cause_word(observe_no_ecu_cause(CAN_IFNAME, false));
    char packet[STATUS_PKT_SIZE];
    int built = create_pkt_with_cause(packet, protocol::TYP_OBD, protocol::CMD_STATUS, 1,
                                      protocol::ST_NOECU, cause);
    reset_supported_pid();
    g_flg_supported_pid_list = 0;  // the cache was just reset
    g_identification_due = false;  // nothing to identify: the heartbeat finds the ECU
    if (built != 0) MQTT_Publish_Data_quietly(TOPIC_SLOT_RESP, packet);
    // Found absent: a queued command runs now (and is told "COMER").
    if (command_waiting()) change_obd2_thrd_state(obd_state::cmd_received);
    else pause_set_up(PASS_PAUSE);
    return;
  }
  printf("response for mode detection : \n");
  for (size_t i = 0; i < answers[0].reply_len; ++i) printf("[%2x] ", answers[0].reply[i]);
  int mode = result == detection_result::on_29bit ? ADDR_MODE_29BIT : ADDR_MODE_11BIT;
  uint32_t response_ids[MAX_ANSWERING_ECUS];
  for (int i = 0; i < answered; ++i) response_ids[i] = answers[i].response_id;
  record_detected_ecus(response_ids, answered, mode);
  printf("OBD2_INFO : Detected ECU with %s mode.\n", mode == ADDR_MODE_29BIT ? "29-bit" : "11-bit");
  if (publish_status(protocol::ST_MODEDETECTED, 0) == 0)
    printf("OBD2_ERROR : Error while publishing MODEDETECTED packet\n");
  // The cache counts as valid once the information step has completed.
  begin_set_up(obd_state::vehicle_info);
}

// Full scan of an ECU the saved file does not describe; false when a status
// publish failed and the whole state has to run again.
bool scan_new_ecu(int mode) {
  build_vehicle_info_json(mode);
  if (publish_status(protocol::ST_GOTINFO, 0) == 0) {
    printf("OBD2_ERROR : Error while publishing GOTINFO packet\n");
    return false;
  }
  if (get_supported_pid_list(mode) != 1)
    printf("OBD2_ERROR : Error while getting supported pid list.\n");
  // The panel reads the file when it hears "SAVSUC": it is written first.
  if (save_ecu_info_json() == 0) printf("OBD2_ERROR : Error while saving ecu info json.\n");
  keep_scan_of_ecu();
  if (publish_status(protocol::ST_SAVSUC, 0) == 0) {
    printf("OBD2_ERROR : Error while sending SAVSUC packet.\n");
    return false;
  }
  return true;
}

// ecu_info.json describes the primary ECU: only its information is read.
void step_vehicle_info() {
  if (g_ecu_count > 0) {
    int mode = g_ecu_list[0].mode;
    if (get_vehicle_info(mode) == 0)
      printf("OBD2_ERROR : Error while getting information packet.\n");
    if (compare_vehicle_info_with_saved() == 1) {
      // The file is whole again before the panel hears of it.
      recall_known_ecu(mode);
      publish_status(protocol::ST_GOTINFO, 0);
      publish_status(protocol::ST_GOTPID, 0);
      publish_status(protocol::ST_SAVSUC, 0);
    } else if (!scan_new_ecu(mode)) {
      // The link is not up yet (or lost): ask again in a second rather than
      // flooding the vehicle with identification requests meanwhile. The
      // panel's retained idle command, arriving as the link comes up, sends
      // the thread back to detection (see g_identification_due); any other
      // command leaves the cache stale, so the next answered heartbeat
      // starts detection again.
      g_flg_supported_pid_list = 0;
      g_identification_due = true;
      pause_set_up(PASS_PAUSE);
      return;
    }
    g_flg_supported_pid_list = 1;
    g_identification_due = false;
    // A command queued during the set-up runs right after it (the next pass).
    change_obd2_thrd_state(obd_state::idle);
  }
}

// Takes the oldest queued command. CMD 0 is logged and, like every command
// without an action, ends in idle through the dispatcher.
void step_cmd_received() {
  if (!take_received_cmd(&s_current_cmd)) {
    change_obd2_thrd_state(obd_state::idle);
    return;
  }
  if (s_current_cmd == 0) printf("OBD2_ERROR : CAN command detection failed.\n");
  s_cmd_retry_count = 0;
  s_cmd_executed = false;
  change_obd2_thrd_state(obd_state::cmd_exec);
}

// Status words an idle pass decided on, published at the end of the pass.
struct idle_report {
  const char* words[2];
  int errors[2];
  int count;
  bool refused;  // a "NOECU" after refusals
  void add(const char* word, int error) {
    words[count] = word;
    errors[count] = error;
    ++count;
  }
};

// The ECU did not answer the probe (or kept refusing it): "NOECU", and the
// cache is reset once per loss.
void ecu_lost(idle_report* report, bool refused) {
  report->add(protocol::ST_NOECU, 1);
  report->refused = refused;
  s_heartbeat_pass_count = 0;
  if (g_flg_supported_pid_list == 1) reset_supported_pid();
  g_flg_supported_pid_list = 0;
}

// An ECU answering while the cache is stale starts detection again. The cache
// counts as valid only once the information step has completed, so a
// detection that a command took the thread away from is tried again at the
// next answered heartbeat.
void ecu_present(idle_report* report) {
  report->add(protocol::ST_ECU, 0);
  take_can_errors_seen();  // a later loss is judged by the errors after this answer
  if (g_flg_supported_pid_list == 0) {
    report->add(protocol::ST_GOTECU, 0);
    g_identification_due = true;
    change_obd2_thrd_state(obd_state::mode_detect);
  }
  s_heartbeat_pass_count = 0;
  // The tolerance of negative answers applies to each run of them, not to
  // the thread's whole life: an answering ECU earns it back.
  s_negative_answer_count = 0;
}

// Waits on the command queue between probes, so a command is taken up at
// once; a command queued during a probe is taken at the next pass.
void step_idle() {
  // A link that is back is probed at once rather than a heartbeat later.
  if (repair_can_link()) s_heartbeat_pass_count = IDLE_PASSES_BETWEEN_PROBES;
  if (s_heartbeat_pass_count < IDLE_PASSES_BETWEEN_PROBES) {
    ++s_heartbeat_pass_count;
    wait_for_command(PASS_PAUSE);
    return;
  }
  uint8_t request[8];
  build_heartbeat_request(request);
  static uint8_t reply[REPLY_BUFFER_SIZE];
  size_t reply_len = 0;
  detection_result result = detect_mode(request, sizeof request, reply, &reply_len);
  if (result == detection_result::refusal && s_negative_answer_count < TOLERATED_NEGATIVE_ANSWERS) {
    ++s_negative_answer_count;
    wait_for_command(PASS_PAUSE);
    return;
  }
  idle_report report{};
  if (result == detection_result::none || result == detection_result::refusal)
    ecu_lost(&report, result == detection_result::refusal);
  else
    ecu_present(&report);
  for (int i = 0; i < report.count; ++i) {
    if (report.words[i] == protocol::ST_NOECU)
      publish_status_with_cause(
          report.words[i], no_ecu_cause_word(observe_no_ecu_cause(CAN_IFNAME, report.refused)));
    else
      publish_status(report.words[i], report.errors[i]);
  }
}

// A command runs at least once; it runs again (live data passes, retries of
// a failure) only while no newer command is queued.
void step_cmd_exec() {
  if (s_cmd_executed && command_waiting()) {
    change_obd2_thrd_state(obd_state::cmd_received);
    return;
  }
  repair_can_link();
  s_cmd_executed = true;
  if (handle_received_cmd(s_current_cmd) != 0) return;
  if (g_obd2_com_thrd_state.load() != obd_state::cmd_exec || command_waiting()) return;
  if (s_cmd_retry_count >= MAX_COMMAND_RETRIES) {
    printf("OBD2_ERROR : NO COMMUNICATION WITH ECU.\n");
    s_cmd_retry_count = 0;
    change_obd2_thrd_state(obd_state::idle);
    return;
  }
  printf("OBD2_ERROR : Error while handling received command--- Retrying [%d]\n",
         s_cmd_retry_count);
  ++s_cmd_retry_count;
  wait_for_command(PASS_PAUSE);
}

// Idle gives way to the next queued command at the start of a pass, a
// running command after its pass (step_cmd_exec); the set-up steps take it
// up where they end or fail.
void run_one_pass() {
  publish_command_notices();
  if (g_obd2_com_thrd_state.load() == obd_state::idle && command_waiting())
    change_obd2_thrd_state(obd_state::cmd_received);
  switch (g_obd2_com_thrd_state.load()) {
    case obd_state::config_load: step_config_load(); break;
    case obd_state::socket_init: step_socket_init(); break;
    case obd_state::mode_detect: step_mode_detect(); break;
    case obd_state::vehicle_info: step_vehicle_info(); break;
    case obd_state::cmd_received: step_cmd_received(); break;
    case obd_state::idle: step_idle(); break;
    case obd_state::cmd_exec: step_cmd_exec(); break;
    default: std::this_thread::sleep_for(STATE_POLL); break;  // no state of this thread
  }
}

}  // namespace

void begin_set_up(obd_state state) { change_obd2_thrd_state(state); }

void* obd2_com_thrd_main(void* /*arg*/) {
  s_socket_retry_count = 0;
  s_current_cmd = 0;
  s_cmd_retry_count = 0;
  s_cmd_executed = false;
  s_heartbeat_pass_count = 0;
  s_negative_answer_count = 0;
  s_restored_last_pass = false;
  s_can_fault_reported = false;
  if (reset_supported_pid() == 0) printf("OBD2_ERROR : Error while reseting supported pid's\n");
  // Nothing is known of the ECU until detection has run: should a command
  // take the thread to idle before that, an answered heartbeat starts it.
  g_flg_supported_pid_list = 0;
  change_obd2_thrd_state(obd_state::config_load);
  for (;;) {
    run_one_pass();
    obd_loop_keepalive();
  }
  return nullptr;
}
