// The language of the main window's program: the choice read from
// "lngpar.ini" at start, the hooks through which every window reaches the
// table, the translation of the windows' controls, the translator's harvest
// and the language button.
#include "fflotar.h"

#include "fieldrule.h"

#include "debuglog.h"
#include "devicegrid.h"
#include "fearth1.h"
#include "flng.h"
#include "fnaprava.h"
#include "fzgodovina.h"
#include "inifile.h"
#include "langhooks.h"
#include "lngtable.h"
#include "lngtranslate.h"
#include "reporttext.h"

#include <QComboBox>
#include <QFileInfo>

namespace flotar {

namespace {

const QString kLanguage = QStringLiteral("LANGUAGE");
const QString kLanguageSel = QStringLiteral("LANGUAGESEL");

} // namespace

QString TFflotar::LngNotKeptText()
{
    return lngConst(QStringLiteral("Fflotar"), QStringLiteral("lngnotkept"), QString(),
                    QStringLiteral("Jezikovne datoteke lng.cds ni mogoče prebrati niti shraniti ob strani; program "
                                   "uporablja vgrajena besedila in datoteke ne prepiše."));
}

void TFflotar::readLanguageChoice()
{
    const QString path = AppDir + QStringLiteral("lngpar.ini");
    if (!QFileInfo::exists(path))
        return;
    LngPar = std::make_unique<IniFile>(path);
    LngCode = LngPar->readString(kLanguage, QStringLiteral("LNG"), QString());
    Elanguage->clear();
    const int count = int(LngPar->keys(kLanguageSel).size());
    for (int i = 0; i < count; ++i)
        Elanguage->addItem(LngPar->readString(kLanguageSel, LngCodeOf(i)));
    // The item of a code is its whole number: "LNG10" is the eleventh.
    const int index = LngCodeIndex(LngCode);
    if (index >= 0 && index < Elanguage->count()) {
        Elanguage->setCurrentIndex(index);
        return;
    }
    // A code without an item in the list: no item is chosen (the language
    // button then changes nothing) and the combo names the code's language.
    Elanguage->setCurrentIndex(-1);
    if (!LngCode.isEmpty())
        Elanguage->setPlaceholderText(LngPar->readString(kLanguageSel, LngCode, QStringLiteral("not defined")));
}

void TFflotar::setLanguageHooks()
{
    LngLookup = [this](const QString &form, const QString &control, const QString &property, bool exactCase) {
        return LngFind(*LNG, LngCode, form, control, property, exactCase);
    };
    TranslateComponentsHook = [this](QWidget *window, const QString &property, const QStringList &classes) {
        TranslateComponents(window, property, classes);
    };
    HarvestCaptionsHook = [this](QWidget *window, const QString &property, const QStringList &classes) {
        QStringList refused;
        for (const QString &c : classes)
            refused += HarvestCaptions(window, property, c);
        if (!refused.isEmpty())
            showMessage(refused.join(QLatin1Char('\n')));
    };
    ShowLanguageEditorHook = [this] { BtnEditLanguageClick(); };
    report::TextHook = lngConst;
    RuleTextHook = lngConst;
    m_languageHooks = true;
}

QString TFflotar::LngText(const QString &form, const QString &control, const QString &property,
                          const QString &parameter)
{
    return LngConstant(*LNG, LngCode, form, control, property, parameter);
}

void TFflotar::TranslateComponents(QWidget *window, const QString &property, const QString &className)
{
    if (!window)
        return;
    if (IsBuiltinLngCode(LngCode))
        LngCode = kLngBuiltinColumn;
    const QString form = window->objectName();
    TranslateControls(window, property, className, [this, &form](const QString &control, const QString &prop) {
        return LngFind(*LNG, LngCode, form, control, prop, false);
    });
}

void TFflotar::TranslateComponents(QWidget *window, const QString &property, const QStringList &classNames)
{
    for (const QString &c : classNames)
        TranslateComponents(window, property, c);
}

void TFflotar::translateWindow(QWidget *window, const std::vector<LngPass> &passes)
{
    if (!window)
        return;
    for (const LngPass &pass : passes)
        TranslateComponents(window, pass.property, pass.classes);
}

void TFflotar::giveTitlesRoom()
{
    // Room for the titles of every language of the table, so that widths
    // kept from a run in one language show them whole in another.
    QStringList codes{kLngBuiltinColumn};
    for (int i = 1; i <= 10; ++i)
        codes << LngCodeOf(i);
    const QString form = objectName();
    for (TDeviceGrid *grid : {GridSelect, RXGridnaprave})
        for (int c = 0; c < grid->model()->columnCount(); ++c) {
            const QString field = grid->fieldAt(c);
            QStringList titles;
            for (const QString &code : codes) {
                const std::optional<QString> t = LngFind(*LNG, code, form, grid->objectName() + field,
                                                         QStringLiteral("ColumnTitle"), false);
                if (t && !t->isEmpty() && !titles.contains(*t))
                    titles << *t;
            }
            grid->setColumnTitleTexts(field, titles);
        }
}

void TFflotar::TranslateMainForm()
{
    giveTitlesRoom();
    translateWindow(this, kMainWindowTexts);
    // The label buttons show their popups' chosen items, now in the new words;
    // so does the group button while it shows no group.
    if (!GroupChosen)
        pfilter->setText(noGroupCaption());
    ShowStateLabelChoice();
    ShowHistoryLabelChoice();
    ShowStopLabelChoice();
    // The texts made of the table's constants.
    ShowTimeCaption();
    ShowRefreshCaption();
}

QStringList TFflotar::HarvestCaptions(QWidget *window, const QString &property, const QString &className)
{
    QStringList refused;
    if (!window)
        return refused;
    const QString form = window->objectName();
    for (const LngCaption &c : CollectCaptions(window, property, className)) {
        try {
            LngHarvestRow(*LNG, form, c.type, c.name, c.text, property);
        } catch (const EFieldRefused &e) {
            refused << c.name + QStringLiteral(": ") + e.message();
        }
    }
    return refused;
}

void TFflotar::BtnSetLanguageClick()
{
    const int index = Elanguage->currentIndex();
    if (index < 0)
        return;
    const QString code = LngCodeOf(index);
    LngCode = code;
    TranslateMainForm();
    translateWindow(FEarth1, kMapWindowTexts);
    translateWindow(Fzgodovina, kHistoryDialogTexts);
    translateWindow(Fnaprava, kDeviceSettingsTexts);

    // The kept file object holds every other key as read at start.
    if (!LngPar)
        LngPar = std::make_unique<IniFile>(AppDir + QStringLiteral("lngpar.ini"));
    LngPar->writeString(kLanguage, QStringLiteral("LNG"), code);
    QString err;
    if (!LngPar->save(&err)) {
        WriteDebugLog(QStringLiteral("lngpar.ini: ") + err);
        showMessage(QStringLiteral("The language could not be saved in lngpar.ini: ") + err);
    }
}

void TFflotar::BtnEditLanguageClick()
{
    if (!Flng)
        Flng = new TFlng(this);
    Flng->show();
    Flng->raise();
}

} // namespace flotar
