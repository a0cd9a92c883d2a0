// The interface language against a private settings store, on the off-screen platform: what is
// stored, which catalogues are in force after each switch, and the compiled-in resources.
#include "services/gr_languages.h"

#include "config_home.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <QSettings>

#include <optional>

namespace {

// The helpers below write and read this key directly, past the Languages class, so it has to be
// the same key that class uses. With another key, a row that stores "ru-RU" first would look to
// Languages like an empty store.
const QString kKey = QStringLiteral("Language");

// The lookup runs anew on each call, so the result shows which translators are installed at that
// moment. When none of them knows the text, Qt returns the source text, here "Settings", and the
// tests read that as English.
QString coreText()
{
    return QCoreApplication::translate("QObject", "Settings");
}

// Works like coreText(), but this text turns Russian only after addTranslator() has been given
// "probe", so it shows the state of a plug-in's catalogue apart from the core one.
QString probeText()
{
    return QCoreApplication::translate("QObject", "Probe");
}

class LanguagesTest : public ::testing::Test
{
protected:
    // The order matters. The private folder must exist before the first QSettings object, and the
    // names must be set before the store is cleared. Translators belong to the whole process, so
    // English is set last to drop a Russian catalogue that an earlier test may have left.
    void SetUp() override
    {
        (void)configHome();
        m_organisation = QCoreApplication::organizationName();
        m_application = QCoreApplication::applicationName();
        QCoreApplication::setOrganizationName(QStringLiteral("ZynTests"));
        QCoreApplication::setApplicationName(QStringLiteral("languages"));
        // A default QSettings takes its location from the application names when it is
        // constructed. Before the two setters above, this call would empty a different store.
        QSettings().clear();
        Languages::setLanguage(Languages::English);
    }
    // Language and store are reset while the test names are still in force. If the old names came
    // back first, clear() would wipe the store that belongs to them.
    void TearDown() override
    {
        Languages::setLanguage(Languages::English);
        QSettings().clear();
        QCoreApplication::setOrganizationName(m_organisation);
        QCoreApplication::setApplicationName(m_application);
    }

    // No value means that the key is removed, which is a different state from a stored empty
    // string. QSettings objects for the same store in one process see each other's changes at
    // once, so Languages finds the new value on its next read.
    static void store(const std::optional<QString>& code)
    {
        QSettings settings;
        if (code) {
            settings.setValue(kKey, *code);
        } else {
            settings.remove(kKey);
        }
    }
    // The contains() check keeps a missing key apart from an empty value: without it both would
    // come back as an empty string, since an invalid QVariant converts to one.
    static std::optional<QString> stored()
    {
        QSettings settings;
        if (!settings.contains(kKey))
            return std::nullopt;
        return settings.value(kKey).toString();
    }

private:
    QString m_organisation;
    QString m_application;
};

TEST_F(LanguagesTest, AvailableCodesAreEnglishThenRussian)
{
    const QStringList expected{QStringLiteral("en-EN"), QStringLiteral("ru-RU")};
    EXPECT_EQ(Languages::getAllAvailable(), expected);
    // The second call would fail if the codes were appended to a lasting list each time.
    EXPECT_EQ(Languages::getAllAvailable(), expected);
}

struct SetCurrentRow {
    const char* code;
    // No value means that the key must still be absent after the call.
    std::optional<const char*> stored;
};

TEST_F(LanguagesTest, SetCurrentStoresOnlyAvailableCodes)
{
    // The last three rows must be refused: an unknown code, a known code in the wrong case, since
    // the comparison is exact, and an empty one.
    const SetCurrentRow rows[] = {
        {"ru-RU", "ru-RU"}, {"en-EN", "en-EN"}, {"de-DE", std::nullopt}, {"ru-ru", std::nullopt}, {"", std::nullopt},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.code);
        // Without this, the "en-EN" left by the second row would still be there for "de-DE" and
        // look as if the refused code had been stored.
        store(std::nullopt);
        Languages::setCurrent(QString::fromUtf8(row.code));
        const auto value = stored();
        // This has to be fatal: if a value were stored against expectation, the code below would
        // dereference an empty row.stored.
        ASSERT_EQ(value.has_value(), row.stored.has_value());
        if (value) {
            EXPECT_EQ(*value, QString::fromUtf8(*row.stored));
        }
    }
}

TEST_F(LanguagesTest, GetCurrentGivesOnlyAvailableStoredCodes)
{
    // Each pair holds the stored code and the expected answer. A code that is not available reads
    // as an empty string, just like a missing one, so callers cannot tell the two apart.
    const std::pair<std::optional<QString>, QString> rows[] = {
        {std::nullopt, QString()},
        {QStringLiteral("ru-RU"), QStringLiteral("ru-RU")},
        {QStringLiteral("en-EN"), QStringLiteral("en-EN")},
        {QStringLiteral("de-DE"), QString()},
        {QStringLiteral("EN-en"), QString()},
    };
    for (const auto& [code, expected] : rows) {
        SCOPED_TRACE(code.value_or(QStringLiteral("<none>")).toStdString());
        store(code);
        EXPECT_EQ(Languages::getCurrent(), expected);
    }
}

// One call of setLanguage(): what the store holds before and after it, and whether the core text
// must then be Russian.
struct SetLanguageRow {
    const char* name;
    std::optional<QString> storedBefore;
    Languages::ELanguage language;
    std::optional<QString> storedAfter;
    bool russian;
};

TEST_F(LanguagesTest, SetLanguageStoresAndInstalls)
{
    const QString en = QStringLiteral("en-EN"), ru = QStringLiteral("ru-RU"), de = QStringLiteral("de-DE");
    // NoLanguage means the stored language, and English is both installed and written when the
    // stored code is missing or unknown. A language that is named outright is installed but leaves
    // the store alone: with "en-EN" stored, Russian gives "Настройки" while "en-EN" stays. The
    // number 3 lies outside the table and acts on the stored code, as NoLanguage does.
    const SetLanguageRow rows[] = {
        {"nothing stored, stored language", std::nullopt, Languages::NoLanguage, en, false},
        {"unknown stored, stored language", de, Languages::NoLanguage, en, false},
        {"Russian stored, stored language", ru, Languages::NoLanguage, ru, true},
        {"English stored, Russian", en, Languages::Russian, en, true},
        {"nothing stored, Russian", std::nullopt, Languages::Russian, std::nullopt, true},
        {"Russian stored, English", ru, Languages::English, ru, false},
        {"value out of the table", ru, static_cast<Languages::ELanguage>(3), ru, true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // Each row starts from English, or a catalogue left by the row before could make a Russian
        // row pass by itself. It comes before store(), so that the row's own code is the last
        // thing written.
        Languages::setLanguage(Languages::English);
        store(row.storedBefore);
        EXPECT_TRUE(Languages::setLanguage(row.language));
        EXPECT_EQ(stored(), row.storedAfter);
        EXPECT_EQ(coreText(), row.russian ? QStringLiteral("Настройки") : QStringLiteral("Settings"));
    }
}

TEST_F(LanguagesTest, SwitchesBothWaysForCoreAndPlugins)
{
    // The name is given while English is current, so it has to be remembered: the Russian steps
    // below expect the plug-in's text without asking for it again.
    Languages::addTranslator(QStringLiteral("probe"));
    EXPECT_EQ(probeText(), QStringLiteral("Probe")); // no English catalogue: the source text
    // A plug-in without any catalogue changes nothing and costs nothing.
    Languages::addTranslator(QStringLiteral("absent"));

    // Russian comes twice in a row on purpose. If the second switch installed the catalogues again
    // on top of the first, the single switch to English after it would leave one copy behind, and
    // the texts would stay Russian.
    const std::pair<Languages::ELanguage, bool> steps[] = {
        {Languages::Russian, true},  {Languages::English, false}, {Languages::Russian, true},
        {Languages::Russian, true},  {Languages::English, false},
    };
    for (const auto& [language, russian] : steps) {
        Languages::setLanguage(language);
        EXPECT_EQ(coreText(), russian ? QStringLiteral("Настройки") : QStringLiteral("Settings"));
        EXPECT_EQ(probeText(), russian ? QStringLiteral("Зонд") : QStringLiteral("Probe"));
    }

    // Asked for while Russian is current, a plug-in's catalogue goes in at once.
    Languages::setLanguage(Languages::Russian);
    // "probe" was already added above, so this is also a repeated request. The last check shows
    // that one switch to English still removes its text.
    Languages::addTranslator(QStringLiteral("probe"));
    EXPECT_EQ(probeText(), QStringLiteral("Зонд"));
    Languages::setLanguage(Languages::English);
    EXPECT_EQ(probeText(), QStringLiteral("Probe"));
}

TEST_F(LanguagesTest, WithoutApplicationNamesNothingIsStoredOrRead)
{
    // The code is stored under the full names first. Once the application name is emptied, it must
    // be neither found by getCurrent() nor overwritten by setCurrent().
    store(QStringLiteral("ru-RU"));
    QCoreApplication::setApplicationName(QString());
    EXPECT_EQ(Languages::getCurrent(), QString());
    Languages::setCurrent(QStringLiteral("en-EN"));
    // The name must be back before stored() runs, because that helper opens whichever store the
    // current names select, and TearDown() clears the store in the same way.
    QCoreApplication::setApplicationName(QStringLiteral("languages"));
    EXPECT_EQ(stored(), QStringLiteral("ru-RU"));
}

TEST(CoreResources, EveryListedPathExists)
{
    QStringList paths{QStringLiteral(":/Dictionaries/trans_ru.qm")};
    // Each name stands for a pair of files: "toon" gives ":/shaders/toon.vert" and
    // ":/shaders/toon.frag", so the eight names make sixteen paths.
    for (const char* shader :
         {"minnaert", "perpixellighting", "toon", "ssao", "envmap", "select", "outline", "goochShading"}) {
        paths << QStringLiteral(":/shaders/%1.vert").arg(QLatin1String(shader))
              << QStringLiteral(":/shaders/%1.frag").arg(QLatin1String(shader));
    }
    for (const char* cursor : {"curcrossonface", "currotatescene", "curzoomview", "curcross", "curmoveview"})
        paths << QStringLiteral(":/cursors/%1.png").arg(QLatin1String(cursor));
    // Names go without their ending, and a slash is kept as a subfolder: "dimensions/dim_leftPos"
    // becomes ":/images/dimensions/dim_leftPos.png". The icon with another ending is added by
    // itself after the loop.
    const char* images[] = {
        "m3d", "saveAs_16", "saveAs_32", "shaded_16", "shaded_32", "select_16", "select_32", "new_16", "mix_16",
        "sectionplane", "new_32", "mix_32", "open_32", "play_32", "stop_32", "save_32", "open_16", "play_16",
        "save_16", "stop_16", "viewlogotip", "wirefrm_16", "inforender", "wirefrm_32", "sectionplane_closed",
        "lighttool", "repeat_16", "repeat_32", "orientation", "perspctv", "view_zoomselect_32",
        "view_zoomselect_16", "pan16x16", "comment3D_16", "comment3D_32", "add_component_32", "add_component_16",
        "lineardimension", "copy", "about", "background", "sectionplane_add", "cplace", "detail", "view_front_16",
        "view_front_32", "cbaseaxis_z", "cbaseaxis_x", "cbaseaxis_y", "view_left_16", "view_zoom_32",
        "view_zoom_16", "view_left_32", "view_back_32", "view_back_16", "ribbonMinimize", "ribbonMaximize",
        "savescreenshot_16", "savescreenshot_32", "isometry_x16x16", "paste", "model", "cut",
        "sectionplane_reverse", "animation_mode_32", "animation_mode_16", "dimmedWireframe_32", "titlebackground",
        "dimmedWireframe_16", "isometry_x", "view_top_32", "view_all_32", "view_all_16", "view_top_16", "assemb",
        "dimensions/dim_leftPos", "dimensions/dim_topAlign", "dimensions/dim_centerPos",
        "dimensions/dim_bottomAlign", "dimensions/dim_centerAlign", "dimensions/dim_rightPos", "imagebackground",
        "print_32", "orbit_16", "mesh", "print_16", "sectionplane_remove", "hiddenremoved_32", "hiddenremoved_16",
        "printPreview_16", "printPreview_32", "rotate16x16", "view_right_32", "view_right_16", "close_16",
        "close_32", "child_32", "child_16", "backgroundcolor", "view_bottom_32", "view_bottom_16",
    };
    for (const char* image : images)
        paths << QStringLiteral(":/images/%1.png").arg(QLatin1String(image));
    paths << QStringLiteral(":/images/crystal.ico");
    for (const QString& path : paths) {
        QFile file(path);
        // An empty resource counts as missing too. The check is not fatal, so one run names every
        // path that fails.
        EXPECT_TRUE(file.open(QIODevice::ReadOnly) && file.size() > 0) << path.toStdString();
    }
}

} // namespace
