// The text of a service 09 answer. On ISO 15765-4 every answer carries the
// number of data items after the InfoType, then the items: the VIN as 17
// characters, each calibration ID as 16 characters padded with NUL bytes,
// each CVN as 4 bytes, the ECU name as 20 bytes (an acronym of up to 4
// characters padded with NUL bytes, '-', and up to 15 characters of name
// padded with NUL bytes). Several items are shown joined with ", ".
#include <cstdio>
#include <cstring>

#include "agent/obd/vehicle_info.h"

namespace {

constexpr uint8_t SID_VEHICLE_INFO_ANSWER = 0x49;
constexpr size_t PAYLOAD_START = 3;      // length byte, 0x49, InfoType, then the payload
constexpr size_t CAN_FRAME_BYTES = 8;
constexpr size_t CVN_BYTES = 4;
constexpr size_t CALIBRATION_ID_BYTES = 16;
constexpr size_t ECU_NAME_BYTES = 20;
constexpr size_t MAX_ITEM_BYTES = ECU_NAME_BYTES;
constexpr uint8_t FIRST_PRINTABLE = 0x20;
constexpr char ITEM_SEPARATOR[] = ", ";
constexpr size_t VIN_LENGTH = 17;
constexpr char NOT_A_VIN_MARK[] = "(not a VIN) ";  // before a VIN answer of another shape
constexpr size_t ESCAPE_LENGTH = 4;                // a byte that is not text, as \xHH

// Control bytes and 0xFF are what ECUs put around a text: item counts and fill.
bool is_padding(uint8_t byte) { return byte < FIRST_PRINTABLE || byte == 0xFF; }
// NUL bytes and 0xFF fill a field to its fixed size, at its end or inside
// (the ECU name's acronym is padded before the '-').
bool is_fill(uint8_t byte) { return byte == 0x00 || byte == 0xFF; }

// A single frame says its own length; the bytes after it are fill.
size_t answer_length(const uint8_t* reply, size_t reply_len) {
  if (reply_len <= CAN_FRAME_BYTES && reply[0] >= PAYLOAD_START - 1 &&
      static_cast<size_t>(reply[0]) + 1 < reply_len)
    return static_cast<size_t>(reply[0]) + 1;
  return reply_len;
}

// The record text being built: whole items only, separated by ", ".
struct item_list {
  char* text;  // VEHICLE_INFO_TEXT_SIZE bytes, kept terminated
  size_t len = 0;
  int shown = 0;
  int left_out = 0;
};

void append_item(item_list& list, const char* item, size_t item_len) {
  size_t separator_len = list.shown > 0 ? sizeof ITEM_SEPARATOR - 1 : 0;
  if (list.len + separator_len + item_len > VEHICLE_INFO_TEXT_SIZE - 1) {
    ++list.left_out;
    return;
  }
  memcpy(list.text + list.len, ITEM_SEPARATOR, separator_len);
  memcpy(list.text + list.len + separator_len, item, item_len);
  list.len += separator_len + item_len;
  list.text[list.len] = '\0';
  ++list.shown;
}

// One text item without its fill, and without control bytes at either end.
size_t clean_text_item(const uint8_t* bytes, size_t len, char* out) {
  size_t out_len = 0;
  for (size_t i = 0; i < len; ++i)
    if (!is_fill(bytes[i])) out[out_len++] = static_cast<char>(bytes[i]);
  size_t start = 0;
  while (start < out_len && is_padding(static_cast<uint8_t>(out[start]))) ++start;
  while (out_len > start && is_padding(static_cast<uint8_t>(out[out_len - 1]))) --out_len;
  memmove(out, out + start, out_len - start);
  return out_len - start;
}

int finish(uint8_t info_type, const item_list& list) {
  if (list.left_out > 0)
    printf("OBD2 WARN: %d of %d items of InfoType %02X do not fit the record\n", list.left_out,
           list.shown + list.left_out, info_type);
  if (list.shown == 0 && list.left_out == 0) {
    printf("OBD2 WARN: Payload contains only padding for InfoType %02X\n", info_type);
    return 0;
  }
  return 1;
}

// The item count and where the items start. A printable first byte is
// already text: the ECU left the count out, and every item is there.
void count_items(const uint8_t* payload, size_t len, size_t item_bytes, size_t* count,
                 size_t* first) {
  if (payload[0] >= FIRST_PRINTABLE && payload[0] != 0xFF) {
    *first = 0;
    *count = (len + item_bytes - 1) / item_bytes;
    return;
  }
  *first = 1;
  *count = payload[0];
}

// Calibration IDs and ECU names: fixed-size text items; a short last item
// is shown as far as it came.
int render_text_items(uint8_t info_type, const uint8_t* payload, size_t len, size_t item_bytes,
                      char* text) {
  size_t count = 0, first = 0;
  count_items(payload, len, item_bytes, &count, &first);
  const uint8_t* data = payload + first;
  size_t data_len = len - first;
  if (data_len < count * item_bytes)
    printf("OBD2 WARN: Incomplete answer for InfoType %02X\n", info_type);
  item_list list{text};
  for (size_t i = 0; i < count && i * item_bytes < data_len; ++i) {
    size_t item_len = data_len - i * item_bytes;
    if (item_len > item_bytes) item_len = item_bytes;
    char item[MAX_ITEM_BYTES];
    size_t cleaned = clean_text_item(data + i * item_bytes, item_len, item);
    if (cleaned > 0) append_item(list, item, cleaned);
  }
  return finish(info_type, list);
}

// CVNs: four bytes each, shown as eight hexadecimal digits; a CVN cut short
// is not shown, since part of a checksum matches nothing.
int render_cvns(const uint8_t* payload, size_t len, char* text) {
  size_t count = payload[0];
  size_t whole = (len - 1) / CVN_BYTES;
  if (whole < count) printf("OBD2 WARN: Incomplete answer for InfoType %02X\n", INFOTYPE_CVN);
  item_list list{text};
  for (size_t i = 0; i < count && i < whole; ++i) {
    const uint8_t* cvn = payload + 1 + i * CVN_BYTES;
    char item[2 * CVN_BYTES + 1];
    snprintf(item, sizeof item, "%02X%02X%02X%02X", cvn[0], cvn[1], cvn[2], cvn[3]);
    append_item(list, item, 2 * CVN_BYTES);
  }
  return finish(INFOTYPE_CVN, list);
}

// The VIN and any other text: leading counts and fill skipped, trailing
// fill cut off, the bytes between kept as they are.
int render_text(uint8_t info_type, const uint8_t* payload, size_t len, char* text) {
  size_t start = 0;
  while (start < len && is_padding(payload[start])) ++start;
  if (start == len) {
    printf("OBD2 WARN: Payload contains only padding for InfoType %02X\n", info_type);
    return 0;
  }
  size_t copy_len = len - start;
  if (copy_len > VEHICLE_INFO_TEXT_SIZE - 1) copy_len = VEHICLE_INFO_TEXT_SIZE - 1;
  memcpy(text, payload + start, copy_len);
  text[copy_len] = '\0';
  for (size_t i = copy_len; i > 0 && is_padding(static_cast<uint8_t>(text[i - 1])); --i)
    text[i - 1] = '\0';
  return 1;
}

// Text bytes are printable ASCII; every other byte (control bytes, 0x7F,
// 0x80 and up, which are no UTF-8 of their own) is written \xHH, and so is
// the backslash itself, so that the text goes into JSON unchanged and
// nothing that came is lost. What does not fit the record is cut at a
// whole byte, with a warning.
void escape_non_text(uint8_t info_type, char* text) {
  char escaped[VEHICLE_INFO_TEXT_SIZE];
  size_t len = 0;
  int left_out = 0;
  for (const char* p = text; *p != '\0'; ++p) {
    const uint8_t byte = static_cast<uint8_t>(*p);
    const bool plain = byte >= FIRST_PRINTABLE && byte < 0x7F && byte != '\\';
    const size_t need = plain ? 1 : ESCAPE_LENGTH;
    if (len + need > VEHICLE_INFO_TEXT_SIZE - 1) {
      left_out = static_cast<int>(strlen(p));  // the text is cut here, never holed
      break;
    }
    if (plain)
      escaped[len] = static_cast<char>(byte);
    else
      snprintf(escaped + len, ESCAPE_LENGTH + 1, "\\x%02X", byte);
    len += need;
  }
  escaped[len] = '\0';
  if (left_out > 0)
    printf("OBD2 WARN: %d bytes of InfoType %02X do not fit the record\n", left_out, info_type);
  memcpy(text, escaped, len + 1);
}

// A VIN is 17 characters (ISO 3779): letters and digits. An answer of
// another shape is kept as it came, marked, so it is never taken for one.
void mark_if_not_a_vin(char* text) {
  size_t len = strlen(text);
  bool vin = len == VIN_LENGTH;
  for (size_t i = 0; vin && i < len; ++i)
    vin = (text[i] >= '0' && text[i] <= '9') || (text[i] >= 'A' && text[i] <= 'Z') ||
          (text[i] >= 'a' && text[i] <= 'z');
  if (vin) return;
  printf("OBD2 WARN: InfoType 02 answer is not a VIN of %zu characters\n", VIN_LENGTH);
  char marked[VEHICLE_INFO_TEXT_SIZE];
  snprintf(marked, sizeof marked, "%s", NOT_A_VIN_MARK);
  size_t room = sizeof marked - 1 - strlen(marked);
  strncat(marked, text, room);
  memcpy(text, marked, sizeof marked);
}

// Marked first, escaped then: the record is cut, if at all, at a whole byte.
int text_record(uint8_t info_type, int rendered, char* text) {
  if (rendered == 0) return 0;
  if (info_type == INFOTYPE_VIN) mark_if_not_a_vin(text);
  escape_non_text(info_type, text);
  return 1;
}

}  // namespace

int vehicle_info_text_from_reply(uint8_t info_type, const uint8_t* reply, size_t reply_len,
                                 char* text) {
  if (reply_len == 0) {
    printf("OBD2 WARN: Empty response for InfoType %02X\n", info_type);
    return 0;
  }
  if (reply_len < PAYLOAD_START || reply[1] != SID_VEHICLE_INFO_ANSWER || reply[2] != info_type) {
    printf("OBD2 WARN: Invalid response for InfoType %02X\n", info_type);
    return 0;
  }
  size_t len = answer_length(reply, reply_len);
  if (len == PAYLOAD_START) {
    printf("OBD2 WARN: No payload for InfoType %02X\n", info_type);
    return 0;
  }
  memset(text, 0, VEHICLE_INFO_TEXT_SIZE);
  const uint8_t* payload = reply + PAYLOAD_START;
  size_t payload_len = len - PAYLOAD_START;
  switch (info_type) {
    case INFOTYPE_CVN:
      return render_cvns(payload, payload_len, text);
    case INFOTYPE_CALIBRATION_ID:
    case INFOTYPE_ECU_NAME: {
      size_t item_bytes = info_type == INFOTYPE_ECU_NAME ? ECU_NAME_BYTES : CALIBRATION_ID_BYTES;
      return text_record(info_type,
                         render_text_items(info_type, payload, payload_len, item_bytes, text), text);
    }
    default:
      return text_record(info_type, render_text(info_type, payload, payload_len, text), text);
  }
}
