// GUI-thread time of the pages: applying a live reply to 56 tiles and a DTC
// reply of 30 codes, and building the home and live pages. Each figure
// includes the event processing (layout, paint, deletions) that follows.
#include <QApplication>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QWidget>
#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include "common/short_keys.h"
#include "page_test_support.h"
#include "panel/base/json_variant.h"
#include "panel/pages/dynamicdtcpage.h"
#include "panel/pages/dynamiclivepage.h"
#include "panel/pages/dynamicsensorloader.h"
#include "panel/pages/sensor_map.h"
#include "panel/widgets/ui_form.h"

namespace {

// Times four pieces of the panel's GUI-thread work with Google Benchmark. Before its timing loop
// each benchmark prepares a shown widget, a publisher that only records and, where needed, a
// config file in one shared temporary folder or a ready reply. An iteration is then one call
// followed by a drain of the event queue. main creates the QApplication before the benchmarks run,
// because the widgets need it.
QTemporaryDir& scratch() {
  static QTemporaryDir dir;
  return dir;
}

// All 56 live sensors shown, and twelve home sensors of the engine type.
QString write_config() {
  // ordered_json keeps keys in the order they were added, where plain json would sort them.
  nlohmann::ordered_json live = nlohmann::ordered_json::array();
  for (const char* key : pid_keys::KEYS)
    live.push_back({{"name", key}, {"fname", key}, {"unit", "u"}, {"show", 1}});
  nlohmann::ordered_json home = nlohmann::ordered_json::array();
  // Takes the first twelve rows of SENSOR_MAP, so the map must hold at least that many.
  for (int i = 0; i < 12; ++i) home.push_back({{"name", SENSOR_MAP[i].name}, {"show", 1}});
  // The home list sits under the same word that Engine_type holds, and sensor_count is a literal
  // to be changed together with pid_keys::KEYS.
  const nlohmann::ordered_json config = {
      {"can_port", {{"BR", 500000}, {"Engine_type", "Maruti"}}},
      {"live_page", {{"sensors", live}, {"sensor_count", 56}}},
      {"Maruti", {{"sensors", home}}}};
  const QString path = scratch().filePath("config.json");
  write_text_file(path, QByteArray::fromStdString(config.dump(2)));
  return path;
}

QVariantMap live_reply() {
  nlohmann::json data = nlohmann::json::object();
  int i = 0;
  // Gives 100.25, 101.25, 102.25 and so on, so no two sensors share a value.
  for (const char* key : pid_keys::KEYS) data[key] = 100.25 + i++;
  return json_to_variant(nlohmann::json{{"TYP", 1}, {"CMD", 2}, {"DATA", data}}).toMap();
}

QVariantMap dtc_reply() {
  // pending and permanent are copied while stored is still empty, so three separate empty arrays
  // result.
  nlohmann::json stored = nlohmann::json::array(), pending = stored, permanent = stored;
  for (int i = 0; i < 10; ++i) {
    // The number is padded to four digits: 300 + 0 becomes P0300 and 300 + 9 becomes P0309.
    stored.push_back(QStringLiteral("P%1").arg(300 + i, 4, 10, QLatin1Char('0')).toStdString());
    pending.push_back(QStringLiteral("P%1").arg(420 + i, 4, 10, QLatin1Char('0')).toStdString());
    permanent.push_back(QStringLiteral("U%1").arg(100 + i, 4, 10, QLatin1Char('0')).toStdString());
  }
  return json_to_variant(nlohmann::json{
                             {"TYP", 1},
                             {"CMD", 1},
                             {"DATA", {{"STRDTC", stored}, {"PNDDTC", pending}, {"PRMDTC", permanent}}}})
      .toMap();
}

struct ShownPage {
  QWidget page;
  ShownPage() {
    page.resize(873, 560);
    // A widget that is not shown gets no paint events, and painting would be missing from the
    // figures.
    page.show();
  }
};

void live_reply_on_56_tiles(benchmark::State& state) {
  ShownPage shown;
  RecordingPublisher publisher;
  DynamicLivePage live(&shown.page, &publisher, write_config());
  live.request_pause_ms = 0;
  live.load_live_sensors();
  QCoreApplication::processEvents();
  // Converted once outside the loop, so the JSON work is not timed; each iteration applies the
  // same values.
  const QVariantMap reply = live_reply();
  for (auto _ : state) {
    live.on_mqtt_response(reply);
    QCoreApplication::processEvents();
  }
}

// The DTC page inside the form's page area, whose style sheet every page
// inherits in the running panel.
void dtc_reply_of_30_codes(benchmark::State& state) {
  QWidget window;
  Ui_Form ui;
  ui.setupUi(&window);
  // The stack shows one page at a time, so the DTC page must be the current one to be painted.
  ui.stackedWidget->setCurrentWidget(ui.page_4);
  window.resize(1024, 600);
  window.show();
  RecordingPublisher publisher;
  DynamicDTCPage dtc(ui.page_4, &publisher, &ui);
  QCoreApplication::processEvents();
  const QVariantMap reply = dtc_reply();
  for (auto _ : state) {
    dtc.on_mqtt_response(reply);
    QCoreApplication::processEvents();
  }
}

void home_page_build(benchmark::State& state) {
  ShownPage shown;
  RecordingPublisher publisher;
  DynamicSensorLoader home(&shown.page, write_config(), &publisher);
  for (auto _ : state) {
    // The same object loads again each time, so from the second iteration on this is a rebuild.
    home.load_sensors();
    QCoreApplication::processEvents();
  }
}

void live_page_build(benchmark::State& state) {
  ShownPage shown;
  RecordingPublisher publisher;
  DynamicLivePage live(&shown.page, &publisher, write_config());
  // The two fixed 100 ms pauses after the live commands are left out.
  live.request_pause_ms = 0;
  for (auto _ : state) {
    live.load_live_sensors();
    QCoreApplication::processEvents();
  }
}

}  // namespace

BENCHMARK(live_reply_on_56_tiles)->Unit(benchmark::kMicrosecond);
BENCHMARK(dtc_reply_of_30_codes)->Unit(benchmark::kMillisecond);
BENCHMARK(home_page_build)->Unit(benchmark::kMillisecond);
BENCHMARK(live_page_build)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
  // QApplication picks its platform plugin when constructed, so the default must be set before it.
  // A platform already named in the environment is kept.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
