#include "panel/widgets/ui_form.h"

#include <QAbstractItemView>
#include <QCoreApplication>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScrollArea>
#include <QSpacerItem>
#include <QStackedWidget>
#include <QTableWidget>
#include <QVBoxLayout>

#include "panel/widgets/ecu_indicator.h"
#include "panel/widgets/form_styles.h"
#include "panel/widgets/sidebar_row_delegate.h"
#include "panel/widgets/touch_sizes.h"

namespace {

QFont point_font(int point_size, bool bold = false) {
  QFont font;
  font.setPointSize(point_size);
  font.setBold(bold);
  return font;
}

// The same picture for every mode and state, so a disabled or selected row
// keeps its icon unchanged.
QIcon same_in_all_states(const QString& file) {
  QIcon icon;
  for (QIcon::Mode mode : {QIcon::Normal, QIcon::Disabled, QIcon::Active, QIcon::Selected})
    for (QIcon::State state : {QIcon::Off, QIcon::On}) icon.addFile(file, QSize(), mode, state);
  return icon;
}

QWidget* named_widget(const char* name, QWidget* parent) {
  auto* widget = new QWidget(parent);
  widget->setObjectName(QString::fromLatin1(name));
  return widget;
}

QLabel* named_label(const char* name, QWidget* parent) {
  auto* label = new QLabel(parent);
  label->setObjectName(QString::fromLatin1(name));
  return label;
}

QPushButton* named_button(const char* name, QWidget* parent) {
  auto* button = new QPushButton(parent);
  button->setObjectName(QString::fromLatin1(name));
  return button;
}

QFrame* raised_panel(const char* name, QWidget* parent) {
  auto* frame = new QFrame(parent);
  frame->setObjectName(QString::fromLatin1(name));
  frame->setFrameShape(QFrame::StyledPanel);
  frame->setFrameShadow(QFrame::Raised);
  return frame;
}

QTableWidget* table_with_headers(const char* name, QWidget* parent, int columns,
                                 int header_points) {
  auto* table = new QTableWidget(parent);
  table->setObjectName(QString::fromLatin1(name));
  table->setColumnCount(columns);
  for (int column = 0; column < columns; ++column) {
    auto* item = new QTableWidgetItem;
    item->setFont(point_font(header_points, true));
    table->setHorizontalHeaderItem(column, item);
  }
  return table;
}

// tblCan, tblDtc and tblHome share these.
void compact_table_settings(QTableWidget* table) {
  table->setFont(point_font(10));
  table->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  table->setSizeAdjustPolicy(QAbstractScrollArea::AdjustToContents);
  table->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  table->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  table->setEditTriggers(QAbstractItemView::NoEditTriggers);
  table->setAlternatingRowColors(true);
  table->setSelectionBehavior(QAbstractItemView::SelectRows);
  table->setStyleSheet(kHiddenScrollBars);
  table->verticalHeader()->setVisible(false);
}

void set_header_texts(QTableWidget* table, const QStringList& texts) {
  for (int column = 0; column < texts.size(); ++column)
    table->horizontalHeaderItem(column)->setText(texts.at(column));
}

QString tr(const char* text) { return QCoreApplication::translate("Form", text); }

void touch_sized(QPushButton* button) {
  button->setMinimumSize(kTouchTargetWidth, kTouchTargetHeight);
}

// The login frame grows downwards to give Login a finger's height; it still
// ends above the keyboard frame.
constexpr QRect kLoginFrameGeometry(290, 22, 328, 228);
// Gaps around and between the two columns of the settings page: the tables
// take the width, so that every header and every check box fits.
constexpr int kSettingsColumnGap = 12;
QSpacerItem* column_gap() {
  return new QSpacerItem(kSettingsColumnGap, 20, QSizePolicy::Fixed, QSizePolicy::Minimum);
}

}  // namespace

namespace {

struct InfoRow {
  QHBoxLayout** layout;
  const char* layout_name;
  QLabel** caption;
  const char* caption_name;
  QLabel** value;
  const char* value_name;
};

void build_info_row(const InfoRow& row, QWidget* host, QVBoxLayout* column) {
  *row.layout = new QHBoxLayout;
  (*row.layout)->setObjectName(QString::fromLatin1(row.layout_name));
  *row.caption = named_label(row.caption_name, host);
  (*row.caption)->setFont(point_font(12, true));
  (*row.caption)->setAlignment(Qt::AlignLeading | Qt::AlignLeft | Qt::AlignVCenter);
  *row.value = named_label(row.value_name, host);
  (*row.value)->setFont(point_font(11));
  (*row.value)->setAlignment(Qt::AlignCenter);
  (*row.layout)->addWidget(*row.caption);
  (*row.layout)->addWidget(*row.value);
  (*row.layout)->setStretch(0, 5);
  (*row.layout)->setStretch(1, 4);
  column->addLayout(*row.layout);
}

}  // namespace

void Ui_Form::setupUi(QWidget* Form) {
  if (Form->objectName().isEmpty()) Form->setObjectName(QStringLiteral("Form"));
  Form->resize(1024, 600);
  QFont window_font;
  window_font.setFamilies({QStringLiteral("Ubuntu Mono")});
  Form->setFont(window_font);

  verticalLayout = new QVBoxLayout(Form);
  verticalLayout->setObjectName(QStringLiteral("verticalLayout"));
  horizontalLayout = new QHBoxLayout;
  horizontalLayout->setObjectName(QStringLiteral("horizontalLayout"));

  // Sidebar column
  verticalLayout_2 = new QVBoxLayout;
  verticalLayout_2->setObjectName(QStringLiteral("verticalLayout_2"));
  verticalLayout_2->setSpacing(0);
  listWidget = new QListWidget(Form);
  listWidget->setObjectName(QStringLiteral("listWidget"));
  for (const char* file : {":/Home.png", ":/Live-11-new.png", ":/Live-new.png", ":/Setting.png"}) {
    auto* row = new QListWidgetItem(listWidget);
    row->setIcon(same_in_all_states(QString::fromLatin1(file)));
  }
  listWidget->setStyleSheet(kSidebarStyle);
  listWidget->setItemDelegate(new SidebarRowDelegate(listWidget));
  listWidget->setAutoScroll(false);
  listWidget->setIconSize(QSize(50, 50));
  verticalLayout_2->addWidget(listWidget);
  verticalLayout_2->addItem(new QSpacerItem(20, 15, QSizePolicy::Minimum, QSizePolicy::Fixed));

  horizontalLayout_2 = new QHBoxLayout;
  horizontalLayout_2->setObjectName(QStringLiteral("horizontalLayout_2"));
  btnIndicater = named_button("btnIndicater", Form);
  btnIndicater->setEnabled(false);
  btnIndicater->setStyleSheet(NoECU);
  horizontalLayout_2->addWidget(btnIndicater);
  verticalLayout_2->addLayout(horizontalLayout_2);
  verticalLayout_2->addItem(new QSpacerItem(20, 15, QSizePolicy::Minimum, QSizePolicy::Fixed));

  btnSetting = named_button("btnSetting", Form);
  btnSetting->setMinimumSize(QSize(1, 30));
  btnSetting->setStyleSheet(kLogoButtonStyle);
  btnSetting->setIcon(same_in_all_states(QStringLiteral(":/Logot.png")));
  btnSetting->setIconSize(QSize(96, 60));
  verticalLayout_2->addWidget(btnSetting);
  verticalLayout_2->addItem(new QSpacerItem(20, 60, QSizePolicy::Minimum, QSizePolicy::Fixed));
  horizontalLayout->addLayout(verticalLayout_2);

  // Page area
  stackedWidget = new QStackedWidget(Form);
  stackedWidget->setObjectName(QStringLiteral("stackedWidget"));
  stackedWidget->setFont(point_font(12));
  stackedWidget->setStyleSheet(kPageAreaStyle);
  stackedWidgetPage1 = named_widget("stackedWidgetPage1", nullptr);
  stackedWidgetPage1->setEnabled(false);
  stackedWidget->addWidget(stackedWidgetPage1);
  page_3 = named_widget("page_3", nullptr);
  stackedWidget->addWidget(page_3);
  page_2 = named_widget("page_2", nullptr);
  stackedWidget->addWidget(page_2);
  page = named_widget("page", nullptr);
  page->setEnabled(false);
  stackedWidget->addWidget(page);
  page_4 = named_widget("page_4", nullptr);
  stackedWidget->addWidget(page_4);

  // Vehicle information page
  page_5 = named_widget("page_5", nullptr);
  gridLayout = new QGridLayout(page_5);
  gridLayout->setObjectName(QStringLiteral("gridLayout"));
  frame_3 = raised_panel("frame_3", page_5);
  verticalLayoutWidget_2 = named_widget("verticalLayoutWidget_2", frame_3);
  verticalLayoutWidget_2->setGeometry(QRect(140, 20, 601, 381));
  verticalLayout_3 = new QVBoxLayout(verticalLayoutWidget_2);
  verticalLayout_3->setObjectName(QStringLiteral("verticalLayout_3"));
  verticalLayout_3->setContentsMargins(0, 0, 0, 0);
  label_4 = named_label("label_4", verticalLayoutWidget_2);
  label_4->setFont(point_font(15, true));
  label_4->setAlignment(Qt::AlignCenter);
  verticalLayout_3->addWidget(label_4);
  const InfoRow info_rows[] = {
      {&horizontalLayout_3, "horizontalLayout_3", &label_13, "label_13", &label, "label"},
      {&horizontalLayout_4, "horizontalLayout_4", &label_10, "label_10", &label_2, "label_2"},
      {&horizontalLayout_5, "horizontalLayout_5", &label_11, "label_11", &label_3, "label_3"},
      {&horizontalLayout_6, "horizontalLayout_6", &label_12, "label_12", &label_5, "label_5"},
      {&horizontalLayout_7, "horizontalLayout_7", &label_15, "label_15", &label_7, "label_7"},
      {&horizontalLayout_8, "horizontalLayout_8", &label_14, "label_14", &label_6, "label_6"},
      {&horizontalLayout_9, "horizontalLayout_9", &label_16, "label_16", &label_8, "label_8"},
  };
  for (const InfoRow& row : info_rows) build_info_row(row, verticalLayoutWidget_2, verticalLayout_3);
  gridLayout->addWidget(frame_3, 1, 0, 1, 1);
  btnChkupdate = named_button("btnChkupdate", page_5);
  touch_sized(btnChkupdate);
  gridLayout->addWidget(btnChkupdate, 2, 0, 1, 1, Qt::AlignHCenter);
  stackedWidget->addWidget(page_5);

  // Login page: fixed geometry, no layout
  page_7 = named_widget("page_7", nullptr);
  page_7->setStyleSheet(kLoginPageStyle);
  frame = raised_panel("frame", page_7);
  frame->setGeometry(kLoginFrameGeometry);
  verticalLayout_4 = new QVBoxLayout(frame);
  verticalLayout_4->setObjectName(QStringLiteral("verticalLayout_4"));
  QFont medium;
  medium.setWeight(QFont::Medium);
  lblUsername = named_label("lblUsername", frame);
  lblUsername->setFont(medium);
  verticalLayout_4->addWidget(lblUsername);
  horizontalLayout_10 = new QHBoxLayout;
  horizontalLayout_10->setObjectName(QStringLiteral("horizontalLayout_10"));
  ltdUsername = new QLineEdit(frame);
  ltdUsername->setObjectName(QStringLiteral("ltdUsername"));
  horizontalLayout_10->addWidget(ltdUsername);
  horizontalLayout_10->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
  horizontalLayout_10->setStretch(0, 8);
  horizontalLayout_10->setStretch(1, 1);
  verticalLayout_4->addLayout(horizontalLayout_10);
  lblPassword = named_label("lblPassword", frame);
  lblPassword->setFont(medium);
  verticalLayout_4->addWidget(lblPassword);
  horizontalLayout_11 = new QHBoxLayout;
  horizontalLayout_11->setObjectName(QStringLiteral("horizontalLayout_11"));
  ltdPassword = new QLineEdit(frame);
  ltdPassword->setObjectName(QStringLiteral("ltdPassword"));
  // Hidden from the start, before the login module first prepares the page.
  ltdPassword->setEchoMode(QLineEdit::Password);
  horizontalLayout_11->addWidget(ltdPassword);
  btneye = named_button("btneye", frame);
  btneye->setStyleSheet(kEyeButtonStyle);
  btneye->setIcon(QIcon(QStringLiteral("image/show_hide_pass.png")));
  btneye->setIconSize(QSize(35, 35));
  horizontalLayout_11->addWidget(btneye);
  horizontalLayout_11->setStretch(0, 8);
  horizontalLayout_11->setStretch(1, 1);
  verticalLayout_4->addLayout(horizontalLayout_11);
  verticalLayout_4->addItem(new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding));
  horizontalLayout_12 = new QHBoxLayout;
  horizontalLayout_12->setObjectName(QStringLiteral("horizontalLayout_12"));
  btnlogin = named_button("btnlogin", frame);
  btnlogin->setStyleSheet(kLoginButtonStyle);
  touch_sized(btnlogin);
  horizontalLayout_12->addWidget(btnlogin);
  verticalLayout_4->addLayout(horizontalLayout_12);
  frame_2 = raised_panel("frame_2", page_7);
  frame_2->setGeometry(QRect(110, 260, 640, 295));
  stackedWidget->addWidget(page_7);

  // Settings page
  page_6 = named_widget("page_6", nullptr);
  gridLayout_2 = new QGridLayout(page_6);
  gridLayout_2->setObjectName(QStringLiteral("gridLayout_2"));
  verticalLayout_5 = new QVBoxLayout;
  verticalLayout_5->setObjectName(QStringLiteral("verticalLayout_5"));
  horizontalLayout_13 = new QHBoxLayout;
  horizontalLayout_13->setObjectName(QStringLiteral("horizontalLayout_13"));
  horizontalLayout_13->addItem(column_gap());

  verticalLayout_6 = new QVBoxLayout;
  verticalLayout_6->setObjectName(QStringLiteral("verticalLayout_6"));
  label_25 = named_label("label_25", page_6);
  label_25->setFont(point_font(12, true));
  verticalLayout_6->addWidget(label_25);
  tblLive = table_with_headers("tblLive", page_6, 4, 9);
  tblLive->setFont(point_font(7));
  tblLive->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  tblLive->setAutoScroll(true);
  tblLive->setAutoScrollMargin(10);
  tblLive->setAlternatingRowColors(true);
  tblLive->setSelectionBehavior(QAbstractItemView::SelectRows);
  tblLive->horizontalHeader()->setCascadingSectionResizes(true);
  tblLive->horizontalHeader()->setMinimumSectionSize(31);
  tblLive->horizontalHeader()->setDefaultSectionSize(90);
  tblLive->horizontalHeader()->setHighlightSections(false);
  tblLive->verticalHeader()->setVisible(false);
  tblLive->verticalHeader()->setMinimumSectionSize(18);
  tblLive->verticalHeader()->setDefaultSectionSize(30);
  verticalLayout_6->addWidget(tblLive);
  horizontalLayout_13->addLayout(verticalLayout_6);
  horizontalLayout_13->addItem(column_gap());

  verticalLayout_7 = new QVBoxLayout;
  verticalLayout_7->setObjectName(QStringLiteral("verticalLayout_7"));
  wdgt_setting_holder = named_widget("wdgt_setting_holder", page_6);
  wdgt_setting_holder->setStyleSheet(QStringLiteral("background: transparent;"));
  verticalLayout_8 = new QVBoxLayout(wdgt_setting_holder);
  verticalLayout_8->setObjectName(QStringLiteral("verticalLayout_8"));
  verticalLayout_8->setContentsMargins(0, 0, 0, 0);
  verticalLayout_7->addWidget(wdgt_setting_holder);
  scrollArea = new QScrollArea(page_6);
  scrollArea->setObjectName(QStringLiteral("scrollArea"));
  scrollArea->setStyleSheet(kSettingsScrollStyle);
  scrollArea->setWidgetResizable(true);
  scroll_settings_tables = named_widget("scroll_settings_tables", nullptr);
  scroll_settings_tables->setGeometry(QRect(0, 0, 385, 499));
  verticalLayout_9 = new QVBoxLayout(scroll_settings_tables);
  verticalLayout_9->setObjectName(QStringLiteral("verticalLayout_9"));
  label_59 = named_label("label_59", scroll_settings_tables);
  label_59->setFont(point_font(14, true));
  verticalLayout_9->addWidget(label_59);
  tblCan = table_with_headers("tblCan", scroll_settings_tables, 3, 11);
  compact_table_settings(tblCan);
  tblCan->horizontalHeader()->setDefaultSectionSize(120);
  tblCan->verticalHeader()->setDefaultSectionSize(35);
  verticalLayout_9->addWidget(tblCan);
  label_22 = named_label("label_22", scroll_settings_tables);
  label_22->setFont(point_font(14, true));
  verticalLayout_9->addWidget(label_22);
  tblDtc = table_with_headers("tblDtc", scroll_settings_tables, 3, 11);
  compact_table_settings(tblDtc);
  tblDtc->horizontalHeader()->setDefaultSectionSize(120);
  tblDtc->verticalHeader()->setDefaultSectionSize(35);
  verticalLayout_9->addWidget(tblDtc);
  label_41 = named_label("label_41", scroll_settings_tables);
  label_41->setFont(point_font(14, true));
  verticalLayout_9->addWidget(label_41);
  tblHome = table_with_headers("tblHome", scroll_settings_tables, 4, 11);
  compact_table_settings(tblHome);
  tblHome->horizontalHeader()->setMinimumSectionSize(32);
  tblHome->horizontalHeader()->setDefaultSectionSize(100);
  tblHome->horizontalHeader()->setSortIndicatorShown(false);
  tblHome->horizontalHeader()->setStretchLastSection(false);
  verticalLayout_9->addWidget(tblHome);
  scrollArea->setWidget(scroll_settings_tables);
  verticalLayout_7->addWidget(scrollArea);
  horizontalLayout_13->addLayout(verticalLayout_7);
  horizontalLayout_13->addItem(column_gap());
  horizontalLayout_13->setStretch(1, 4);
  horizontalLayout_13->setStretch(3, 5);
  verticalLayout_5->addLayout(horizontalLayout_13);

  horizontalLayout_14 = new QHBoxLayout;
  horizontalLayout_14->setObjectName(QStringLiteral("horizontalLayout_14"));
  horizontalLayout_14->setSpacing(30);
  btnSave = named_button("btnSave", page_6);
  btnSave->setStyleSheet(kSaveButtonStyle);
  btnSave->setIconSize(QSize(30, 30));
  touch_sized(btnSave);
  horizontalLayout_14->addWidget(btnSave, 0, Qt::AlignRight);
  btnReload = named_button("btnReload", page_6);
  btnReload->setStyleSheet(kReloadButtonStyle);
  touch_sized(btnReload);
  horizontalLayout_14->addWidget(btnReload, 0, Qt::AlignLeft);
  verticalLayout_5->addLayout(horizontalLayout_14);
  verticalLayout_5->setStretch(0, 13);
  verticalLayout_5->setStretch(1, 1);
  gridLayout_2->addLayout(verticalLayout_5, 0, 0, 1, 1);
  stackedWidget->addWidget(page_6);

  horizontalLayout->addWidget(stackedWidget);
  horizontalLayout->setStretch(0, 2);
  horizontalLayout->setStretch(1, 15);
  verticalLayout->addLayout(horizontalLayout);

  retranslateUi(Form);
  stackedWidget->setCurrentIndex(7);
}

void Ui_Form::retranslateUi(QWidget* Form) {
  Form->setWindowTitle(tr("Form"));
  btnIndicater->setText(QString());
  btnSetting->setText(QString());
  label_4->setText(tr("Information"));
  label_13->setText(tr("Calibration Verification No"));
  label_10->setText(tr("Vehicle ID No"));
  label_11->setText(tr("Calibration ID"));
  label_12->setText(tr("ECU Name"));
  label_15->setText(tr("Protocol"));
  label_14->setText(tr("Bit Rate"));
  label_16->setText(tr("Software Version"));
  for (QLabel* value : {label, label_2, label_3, label_5, label_7, label_6, label_8})
    value->setText(tr("NA"));
  btnChkupdate->setText(tr("Check Update"));
  lblUsername->setText(tr("Username"));
  lblPassword->setText(tr("Password"));
  ltdPassword->setText(QString());
  btneye->setText(QString());
  btnlogin->setText(tr("Login"));
  label_25->setText(tr("Live Page Settings"));
  set_header_texts(tblLive, {tr("Sr. No"), tr("Parameter Name"), tr("Status"), tr("Live Page")});
  label_59->setText(tr("CAN Port Settings"));
  set_header_texts(tblCan, {QString(), tr("Parameter"), tr("Value")});
  label_22->setText(tr("DTC Page Settings"));
  set_header_texts(tblDtc, {tr("Sr. No"), tr("DTC Name"), tr("Show DTC")});
  label_41->setText(tr("Home Page Setting"));
  set_header_texts(tblHome, {tr("Sr. No"), tr("Sensor Names"), tr("Digital OutPut"),
                             tr("Show On Home Page")});
  btnSave->setText(tr("Save"));
  btnReload->setText(tr("Reload"));
}
