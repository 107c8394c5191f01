#include "panel/pages/dtc_catalogue.h"

#include <QFile>
#include <QRegularExpression>
#include <QStringList>
#include <QTest>

#include <algorithm>

namespace {

const QString FALLBACK = QStringLiteral("Please refer DTC Document");

QStringList expected_codes()
{
    QFile file(QStringLiteral(DTC_CODES_FILE));
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    QStringList codes;
    for (const QByteArray &line : file.readAll().split('\n')) {
        const QString code = QString::fromLatin1(line).trimmed();
        if (!code.isEmpty())
            codes.append(code);
    }
    return codes;
}

QStringList catalogue_codes()
{
    QStringList codes;
    for (const auto &[code, description] : DTC_INFO_MAP)
        codes.append(code);
    return codes;
}

qsizetype count_with_prefix(const QString &prefix)
{
    const QStringList codes = catalogue_codes();
    return std::count_if(codes.begin(), codes.end(),
                         [&](const QString &code) { return code.startsWith(prefix); });
}

} // namespace

class TestDtcCatalogue : public QObject {
    Q_OBJECT

private slots:
    void rows_per_group_data();
    void rows_per_group();
    void holds_exactly_the_listed_codes();
    void codes_are_well_formed();
    void descriptions_are_clean();
    void telling_rows_keep_their_texts_data();
    void telling_rows_keep_their_texts();
    void unknown_codes_get_the_fallback_data();
    void unknown_codes_get_the_fallback();
};

void TestDtcCatalogue::rows_per_group_data()
{
    QTest::addColumn<QString>("prefix");
    QTest::addColumn<qsizetype>("rows");
    QTest::newRow("P0") << "P0" << qsizetype(1002);
    QTest::newRow("P1") << "P1" << qsizetype(1);
    QTest::newRow("P2") << "P2" << qsizetype(29);
    QTest::newRow("P3") << "P3" << qsizetype(1);
    QTest::newRow("C") << "C" << qsizetype(14);
    QTest::newRow("B") << "B" << qsizetype(1);
    QTest::newRow("U0") << "U0" << qsizetype(556);
    QTest::newRow("U1") << "U1" << qsizetype(193);
    QTest::newRow("U2") << "U2" << qsizetype(84);
    QTest::newRow("all") << "" << qsizetype(1881);
}

void TestDtcCatalogue::rows_per_group()
{
    QFETCH(QString, prefix);
    QFETCH(qsizetype, rows);
    QCOMPARE(count_with_prefix(prefix), rows);
}

void TestDtcCatalogue::holds_exactly_the_listed_codes()
{
    QStringList expected = expected_codes();
    QCOMPARE(expected.size(), qsizetype(1881));
    QStringList actual = catalogue_codes();
    expected.sort();
    actual.sort();
    // Compare element by element so that a failure names the first differing code.
    const qsizetype common = std::min(expected.size(), actual.size());
    for (qsizetype i = 0; i < common; ++i)
        QCOMPARE(actual.at(i), expected.at(i));
    QCOMPARE(actual.size(), expected.size());
}

void TestDtcCatalogue::codes_are_well_formed()
{
    static const QRegularExpression shape(QStringLiteral("^[PCBU][0-3][0-9A-F]{3}$"));
    for (const QString &code : catalogue_codes()) {
        if (code == QStringLiteral("P21T0"))
            continue;
        QVERIFY2(shape.match(code).hasMatch(), qPrintable(code));
    }
}

void TestDtcCatalogue::descriptions_are_clean()
{
    for (const auto &[code, text] : DTC_INFO_MAP) {
        QVERIFY2(!text.trimmed().isEmpty(), qPrintable(code));
        QVERIFY2(!text.contains(QChar::ReplacementCharacter), qPrintable(code));
        QVERIFY2(!text.contains(QLatin1String("  ")), qPrintable(code));
        if (code != QStringLiteral("P0365"))
            QVERIFY2(text == text.trimmed(), qPrintable(code));
    }
}

void TestDtcCatalogue::telling_rows_keep_their_texts_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("description");
    QTest::newRow("U0001") << "U0001" << QStringLiteral("High Speed CAN Communication Bus");
    QTest::newRow("P0100") << "P0100" << QStringLiteral("Mass or Volume Air flow Circuit Malfunction");
    QTest::newRow("P0300") << "P0300" << QStringLiteral("Random/Multiple Cylinder Misfire Detected");
    QTest::newRow("C0035") << "C0035" << QStringLiteral("Left Front Wheel Speed Sensor Circuit");
    QTest::newRow("B0000") << "B0000" << QStringLiteral("Vehicle Speed Information Circuit Plausibility Failure");
    QTest::newRow("U1000") << "U1000" << QStringLiteral("SCP (J1850) Invalid or Missing Data for Primary Id $00");
    QTest::newRow("U0122") << "U0122"
                           << QStringLiteral("Lost Communication With Vehicle Dynamics Control Module (VDC)");
    QTest::newRow("P2455")
        << "P2455" << QStringLiteral("Diesel Particulate Filter Differential Pressure Sensor Circuit High Input");
    QTest::newRow("U02A3") << "U02A3" << QStringLiteral("Lost Communication With PM Sensor Module");
    QTest::newRow("U12A3") << "U12A3" << QStringLiteral("LOST COMMUNICATION WITH PM SENSOR");
    QTest::newRow("P21T0 (not hexadecimal)") << "P21T0" << QStringLiteral("CYLINDER 3 \u201CB\u201D CIRCUIT");
    QTest::newRow("P0365 (trailing space)")
        << "P0365" << QStringLiteral("CAMSHAFT POSITION SENSOR \u201CB\u201D CIRCUIT (BANK 1) ");
}

void TestDtcCatalogue::telling_rows_keep_their_texts()
{
    QFETCH(QString, code);
    QFETCH(QString, description);
    QCOMPARE(dtc_description(code), description);
}

void TestDtcCatalogue::unknown_codes_get_the_fallback_data()
{
    QTest::addColumn<QString>("code");
    QTest::newRow("lower case") << "p0300";
    QTest::newRow("mixed case") << "P21t0";
    QTest::newRow("not in the table") << "P0A80";
    QTest::newRow("empty") << "";
    QTest::newRow("leading space") << " P0300";
    QTest::newRow("trailing space") << "P0300 ";
    QTest::newRow("prefix only") << "P030";
    QTest::newRow("longer code") << "P03000";
}

void TestDtcCatalogue::unknown_codes_get_the_fallback()
{
    QFETCH(QString, code);
    QCOMPARE(dtc_description(code), FALLBACK);
}

QTEST_APPLESS_MAIN(TestDtcCatalogue)
#include "test_dtc_catalogue.moc"
