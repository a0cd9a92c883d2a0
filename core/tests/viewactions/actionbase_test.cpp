// Tools as ActionBase over an off-screen view: what Start and Stop do and in which order, a plug-in
// tool's identifier, service codes, the selection notification, and both channels to an embedding
// host (the envelope, requests to the current tool only, bad JSON, the host's answer, a host that
// replaces the tool while it answers, host text in the log).

#include "../vieweditor/facade_fixture.h"

#include "viewactions/gr_actionbase.h"
#include "viewactions/gr_actionenabler.h"
#include "vieweditor/gr_selectmanager.h"
#include "viewdocument/gr_basegraphicsreaderwriter.h"
#include "viewdocument/gr_solidobject.h"
#include "services/gr_actionfactory.h"
#include "services/gr_actionmanager.h"
#include "PluginsCore/gr_pluginmanager.h"
#include "PluginsCore/if_plugin.h"

#include <QAction>

#include "viewer/lyr_eventhandler.h"

#include <QJsonDocument>
#include <QStatusTipEvent>

#include <string>
#include <vector>

using namespace facade_test;

namespace {

// One log for the whole process. It is a function-local static, so a tool's destructor can still
// write to it after the test body has ended; a test clears it before it counts on the contents.
std::vector<std::string>& events()
{
    static std::vector<std::string> log;
    return log;
}

// A tool with a chosen code and process name that records what reaches it.
class Tool : public ActionBase
{
public:
    Tool(IEditorDocument* editor, int code = 0x7001, QString name = QStringLiteral("Test.Tool"))
        : ActionBase(code, L"Tool", editor), m_code(code), m_name(std::move(name))
    {
    }
    // The entry shows at which point the tool is deleted in relation to the host's and the tool's
    // own entries.
    ~Tool() override { events().push_back("destroyed " + m_name.toStdString()); }

    LYR::ActionType GetTypeAction() override { return static_cast<LYR::ActionType>(m_code); }
    QString processName() const override { return m_name; }
    // Records each request, but answers only one that carries this tool's process name as its id.
    // A test can thus choose between a silent tool and one that answers.
    void requestCommandJSON(const QJsonObject& request) override
    {
        m_requests.push_back(request);
        if (request.value(QStringLiteral("id")).toString() != m_name)
            return;
        responseCommandJSON(QJsonObject{{QStringLiteral("action"), QStringLiteral("request_data")}});
        // Still this tool's own code after the host had its say.
        events().push_back("answered " + m_name.toStdString());
    }
    // Keeps the pointer and not the data, so it is good for comparing while the caller's object
    // exists.
    void acceptExternalData(const Viewer::ExportData* data) override { m_data.push_back(data); }
    void onChangeSelection() override { ++m_selectionChanges; }

    int m_code;
    QString m_name;
    std::vector<QJsonObject> m_requests;
    std::vector<const Viewer::ExportData*> m_data;
    int m_selectionChanges = 0;
};

// Takes no editor in its constructor; the base picks up the current one, so that has to be set
// before such a tool is created.
class PluginTool : public ActionBasePlugins
{
public:
    QString processName() const override { return QStringLiteral("Plugin.Measure"); }
};

// A plug-in tool that is only a library tool.
class BareTool : public LYR::ActionInterface
{
public:
    // It is no ActionBase, so it has neither the request and data channels nor the selection
    // notification.
    BareTool() : LYR::ActionInterface(L"bare", nullptr) {}
};

// The plug-ins' protected command-state helper, reached as a plug-in reaches it.
struct PluginAccess : IfPlugin {
    using IfPlugin::enableAction;
};

class ActionBaseTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Cleared before the facade is filled, so entries of earlier tests, including those
        // written while they were torn down, do not count.
        events().clear();
        m_facade.fill();
    }
    Facade m_facade;
};

} // namespace

TEST_F(ActionBaseTest, StartSavesTheSettingsAndStopRestoresThemBeforeItEndsTheTool)
{
    SelectManager* selection = m_facade.editor->selectManager();
    // This action stands for the default tool. Its check mark shows whether the enabler has run:
    // it goes off when another tool starts and on again when that tool stops.
    auto* select = new UIAction(QIcon(), QStringLiteral("select"), LYR::DefaultActionType, m_facade.view());
    select->setCheckable(true);
    m_facade.scene->addActionsToEnabler({select});

    for (const bool asCommand : {true, false}) {
        // Toggle 1 is the value the tool has to save at its start. The 7 set later is what its
        // stop has to undo.
        selection->settings().setToggle(1);
        auto* tool = new Tool(m_facade.editor);
        ASSERT_EQ(tool->GetActionEnabler(), m_facade.scene->actionEnabler());
        tool->setAsCommand(asCommand);
        m_facade.select(m_facade.cylinder(), 0x7E000001ull);
        ASSERT_FALSE(selection->selectionList().empty());
        m_facade.scene->SetCurrentAction(tool);
        EXPECT_FALSE(select->isChecked()) << "the enabler ran after the library's start";

        // The tool narrows the settings while it runs.
        selection->settings().setToggle(7);
        std::vector<std::string> atStop;
        // The state is read inside the signal, since that is the only moment between restoring the
        // settings and ending the tool. Looking after RemoveTopAction() could not show the order.
        QObject::connect(tool, &ActionBase::actionStop, [&](ActionBase* stopped) {
            atStop.push_back(stopped == tool ? "tool" : "other");
            atStop.push_back(stopped->IsStoped() ? "stopped" : "running");
            atStop.push_back("toggle " + std::to_string(selection->settings().toggle()));
            atStop.push_back(selection->selectionList().empty() ? "cleared" : "kept");
        });
        m_facade.scene->RemoveTopAction();
        // Toggle 1 instead of 7 means the settings were back before the signal, and "running"
        // means the tool had not ended yet. A command also drops the cylinder's selection, while a
        // tool that is no command keeps it.
        EXPECT_EQ(atStop, (std::vector<std::string>{"tool", "running", "toggle 1", asCommand ? "cleared" : "kept"}))
            << "as command " << asCommand;
        EXPECT_TRUE(select->isChecked()) << "the enabler ran after the library's stop";
        // The second round may have kept its selection, so it is emptied here in either case.
        selection->unselectAll(false);
    }
}

TEST_F(ActionBaseTest, PluginToolIsIdentifiedByItsProcessNameOnceStarted)
{
    // The current editor is shared by the whole process. It is reset at the end, or later tests
    // would find an editor that is gone.
    IEditorDocument::setCurrentEditor(m_facade.editor);
    auto* tool = new PluginTool();
    EXPECT_EQ(tool->editorDocument(), m_facade.editor);
    // An arbitrary identifier, set to show that the start replaces it with the one made from the
    // process name.
    tool->setUniqueId(12345);
    m_facade.scene->SetCurrentAction(tool);
    EXPECT_EQ(tool->uniqueId(), Id("Plugin.Measure"));
    EXPECT_EQ(m_facade.scene->GetActionExById(Id("Plugin.Measure")), tool);
    EXPECT_EQ(m_facade.scene->GetActionExById(Id("No.Such.Tool")), nullptr);
    IEditorDocument::setCurrentEditor(nullptr);
}

TEST_F(ActionBaseTest, PluginCommandIsCheckedWhileItsToolRuns)
{
    // Has to come before the manager below is made current, as it covers the case of having none.
    EXPECT_FALSE(PluginAccess::enableAction(Id("Plugin.Measure"))) << "no manager";
    PluginManager manager;
    manager.makeCurrent();
    auto* real = new QAction(QStringLiteral("measure"));
    real->setCheckable(true);
    manager.actionManager()->registerAction(real, Id("Plugin.Measure"), Context(Id("Global Context")), false);
    // The lookup returns the action that stands for the command, not the one registered. Its check
    // mark is the one the helper changes.
    QAction* proxy = manager.actionManager()->findAction(Id("Plugin.Measure"));
    ASSERT_NE(proxy, nullptr);
    proxy->setCheckable(true);
    // Checked by hand, so that the next calls can show a difference: an unknown command leaves the
    // mark alone, while a known one without an editor clears it.
    proxy->setChecked(true);
    EXPECT_FALSE(PluginAccess::enableAction(Id("Plugin.Unknown")));
    EXPECT_TRUE(proxy->isChecked()) << "an unknown command changes nothing";
    EXPECT_FALSE(PluginAccess::enableAction(Id("Plugin.Measure"))) << "no current editor";
    EXPECT_FALSE(proxy->isChecked());

    IEditorDocument::setCurrentEditor(m_facade.editor);
    m_facade.scene->SetCurrentAction(new PluginTool());
    // From here the return value and the check mark go together: both are true while the plug-in
    // tool is current and false once it has been removed.
    EXPECT_TRUE(PluginAccess::enableAction(Id("Plugin.Measure")));
    EXPECT_TRUE(proxy->isChecked());
    m_facade.scene->RemoveTopAction();
    EXPECT_FALSE(PluginAccess::enableAction(Id("Plugin.Measure")));
    EXPECT_FALSE(proxy->isChecked());
    IEditorDocument::setCurrentEditor(nullptr);
}

TEST_F(ActionBaseTest, StatusTextReachesTheViewAndAReadCanBeBroken)
{
    struct TipCatcher : QObject {
        QString tip;
        // Returning false lets the event go on to the view, so the filter watches without changing
        // what happens.
        bool eventFilter(QObject*, QEvent* event) override
        {
            if (event->type() == QEvent::StatusTip)
                tip = static_cast<QStatusTipEvent*>(event)->tip();
            return false;
        }
    } catcher;
    m_facade.view()->installEventFilter(&catcher);
    m_facade.scene->setDefaultProcessMessage(QStringLiteral("Select objects"));
    // The message belongs to the scene's default tool, and the text has to turn up in three
    // places: the tool, the view's status tip and the event sent to the view.
    auto* idle = dynamic_cast<ActionBase*>(m_facade.scene->GetDefaultAction());
    ASSERT_NE(idle, nullptr);
    EXPECT_EQ(idle->statusBarMessage(), QStringLiteral("Select objects"));
    EXPECT_EQ(m_facade.view()->statusTip(), QStringLiteral("Select objects"));
    EXPECT_EQ(catcher.tip, QStringLiteral("Select objects"));

    m_facade.scene->breakReadWrite(); // nothing runs: nothing happens
    // The path does not exist, which is no matter here: readFile() creates the loader without
    // running it.
    ASSERT_TRUE(m_facade.document->readFile({QStringLiteral("/nonexistent/model.step")}));
    // The break is requested before the thread starts, so the result does not depend on timing.
    m_facade.scene->breakReadWrite();
    BaseGraphicsReaderWriter* loader = m_facade.document->GetLoaderOrWriterDocument();
    EXPECT_TRUE(loader->isBreakOperation());
    // Run to its end, so that the loader deletes itself.
    loader->start();
    // Joins the thread first; the short wait afterwards lets the event loop carry out the loader's
    // deferred deletion.
    loader->wait();
    QTest::qWait(20);
}

// A document's view that is closed (its window goes, perhaps during a read) sends no more status
// texts up to the window around it, even when its tools restart while it goes.
TEST_F(ActionBaseTest, AClosedViewSaysNothingMoreToTheWindowAroundIt)
{
    struct TipCatcher : QObject {
        QStringList tips;
        bool eventFilter(QObject*, QEvent* event) override
        {
            if (event->type() == QEvent::StatusTip)
                tips << static_cast<QStatusTipEvent*>(event)->tip();
            return false;
        }
    } catcher;
    QWidget around;
    around.installEventFilter(&catcher);
    // Qt passes a status tip event on from a widget to its parent, so as a child the view's texts
    // reach the filter on the outer widget.
    m_facade.view()->setParent(&around);
    m_facade.scene->setDefaultProcessMessage(QStringLiteral("Reading file"));
    EXPECT_EQ(catcher.tips, QStringList{QStringLiteral("Reading file")});
    m_facade.view()->close();
    // Anything sent during the closing itself is dropped, so the check covers only a text set
    // afterwards.
    catcher.tips.clear();
    m_facade.scene->setDefaultProcessMessage(QStringLiteral("File loaded"));
    EXPECT_TRUE(catcher.tips.isEmpty()) << catcher.tips.join(QLatin1Char('|')).toStdString();
    // The outer widget is on the stack and would delete its children. The view is taken out first
    // because the facade still needs it.
    m_facade.view()->setParent(nullptr);
}

TEST_F(ActionBaseTest, PhantomReplacesItsPredecessorAndGoesWithTheTool)
{
    auto* tool = new Tool(m_facade.editor);
    m_facade.scene->SetCurrentAction(tool);
    // Children are counted relative to this number, since the filled document already has objects
    // at the top level.
    const int topLevel = m_facade.root()->childCount();
    SPtr<MbSolid> first(zyn::detail::MakeSolid(zyn::testkit::MakeBox()));
    tool->createPhantom(first.get());
    tool->updatePhantom();
    EXPECT_EQ(m_facade.root()->childCount(), topLevel + 1);
    // A second phantom replaces the first; the kernel model never holds either.
    SPtr<MbSolid> second(zyn::detail::MakeSolid(zyn::testkit::MakeCylinder()));
    tool->createPhantom(second.get());
    EXPECT_EQ(m_facade.root()->childCount(), topLevel + 1);
    // The document starts with two kernel items. The count stays at two and the document
    // unmodified, because a phantom is only added to the displayed objects.
    EXPECT_EQ(m_facade.root()->model()->ItemsCount(), 2u);
    EXPECT_FALSE(m_facade.document->isModified());
    tool->destroyPhantom();
    // A second call with no phantom left has to do nothing.
    tool->destroyPhantom();
    EXPECT_EQ(m_facade.root()->childCount(), topLevel);
    EXPECT_EQ(m_facade.root()->model()->ItemsCount(), 2u);
    // Left in place on purpose, so that the tool's destructor has a phantom to remove.
    tool->createPhantom(first.get());
    // Deleting the tool (under ASan) removes the phantom once.
    m_facade.scene->RemoveTopAction();
    EXPECT_EQ(m_facade.root()->childCount(), topLevel);
}

TEST_F(ActionBaseTest, ServiceCodesLieStrictlyBetweenTheBounds)
{
    // Both bounds are outside: 0xF0000001 and 0xF000001B are no service codes, while their inner
    // neighbours 0xF0000002 and 0xF000001A are.
    const std::pair<unsigned, bool> cases[] = {
        {1u, false}, {0xF0000001u, false}, {0xF0000002u, true}, {0xF000001Au, true}, {0xF000001Bu, false}, {0u, false}};
    for (const auto& [code, service] : cases) {
        // The code passes through an int, where 0xF0000002 becomes -268435454, so the range check
        // has to work on the unsigned value. The tool is not made current and therefore can live
        // on the stack.
        Tool tool(m_facade.editor, static_cast<int>(code));
        EXPECT_EQ(tool.IsService(), service) << std::hex << code;
    }
}

TEST_F(ActionBaseTest, SelectionChangesReachOnlyAnActionBaseTool)
{
    SelectManager* selection = m_facade.editor->selectManager();
    auto* tool = new Tool(m_facade.editor);
    m_facade.scene->SetCurrentAction(tool);
    // The signal is emitted by hand, so just the path from the selection manager to the current
    // tool is tested.
    emit selection->signalSelectionChanged(true);
    EXPECT_EQ(tool->m_selectionChanges, 1);
    // The first tool stays alive beneath the new one, so its counter can still be read and must
    // not move.
    m_facade.scene->SetCurrentAction(new BareTool());
    emit selection->signalSelectionChanged(false);
    EXPECT_EQ(tool->m_selectionChanges, 1);
}

TEST(ActionChannelTest, AnswerFromAnEmbeddedViewIsTheCompactSortedEnvelope)
{
    // The true asks for an embedding view, the kind that has the signals to a host.
    Facade f(true);
    f.fill();
    auto* view = qobject_cast<GrGraphicsViewEmbeded*>(f.view());
    ASSERT_NE(view, nullptr);
    QSignalSpy answers(view, &GrGraphicsViewEmbeded::signalResponseCommandJSON);
    auto* tool = new Tool(f.editor, 0x7001, QStringLiteral("ZynVIewer.Comment"));
    f.scene->SetCurrentAction(tool);
    tool->responseCommandJSON(QJsonObject{{QStringLiteral("action"), QStringLiteral("request_data")}});
    ASSERT_EQ(answers.count(), 1);
    // A QJsonObject keeps its keys sorted, so "data" comes before "id" whatever the order of
    // insertion. The id is the tool's process name, and the tool's own object becomes the data.
    EXPECT_EQ(answers.at(0).at(0).toString(),
              QStringLiteral(R"({"data":{"action":"request_data"},"id":"ZynVIewer.Comment"})"));

    // The host answers the comment-data question inside the signal.
    for (const Viewer::ExternalDataResult given : {Viewer::Accepted, Viewer::Cancelled}) {
        const auto connection = QObject::connect(
            view, &GrGraphicsViewEmbeded::signalExternalData,
            [given](Viewer::ExportDataType, Viewer::ExternalDataResult& result) { result = given; });
        EXPECT_EQ(tool->responseCommandOld(Viewer::CommentData), given);
        QObject::disconnect(connection);
    }
    // With the last handler disconnected nobody writes a result, and the question comes back as
    // NoAnswer.
    EXPECT_EQ(tool->responseCommandOld(Viewer::CommentData), Viewer::NoAnswer);
}

TEST(ActionChannelTest, MainViewOnlyLogsTheAnswer)
{
    Facade f(false);
    f.fill();
    auto* tool = new Tool(f.editor);
    f.scene->SetCurrentAction(tool);
    // This view has no host to send to. The call just has to return normally, and the question
    // after it gets no answer.
    tool->responseCommandJSON(QJsonObject{{QStringLiteral("action"), QStringLiteral("request_data")}});
    EXPECT_EQ(tool->responseCommandOld(Viewer::CommentData), Viewer::NoAnswer);
}

TEST(ActionChannelTest, RequestsGoToTheCurrentToolAsAnObjectWhateverTheText)
{
    Facade f(true);
    f.fill();
    auto* view = qobject_cast<GrGraphicsViewEmbeded*>(f.view());
    auto* below = new Tool(f.editor, 0x7001, QStringLiteral("Below"));
    auto* top = new Tool(f.editor, 0x7002, QStringLiteral("Top"));
    f.scene->SetCurrentAction(below);
    f.scene->SetCurrentAction(top);

    // Five thousand nested brackets put a strain on the parser's depth. Even if they were parsed,
    // the result would be an array, so the tool gets an empty object.
    const QString deep = QString(5000, QLatin1Char('[')) + QString(5000, QLatin1Char(']'));
    // The text member alone has 1 << 20 = 1048576 characters; size by itself is no reason to drop
    // a request.
    const QString huge = QStringLiteral(R"({"id":"Other","text":")") + QString(1 << 20, QLatin1Char('x')) +
                         QStringLiteral("\"}");
    struct Case {
        const char* name;
        QString text;
        // How many top-level keys the tool should see. Zero means it was still called, with an
        // empty object.
        int members;
    };
    const Case cases[] = {
        {"an object", QStringLiteral(R"({"id":"Other","action":"x"})"), 2},
        {"broken", QStringLiteral("{\"id\":"), 0},
        {"an array", QStringLiteral("[1,2]"), 0},
        {"a number", QStringLiteral("42"), 0},
        {"empty", QString(), 0},
        {"deeply nested", deep, 0},
        {"huge", huge, 2},
    };
    for (const Case& c : cases) {
        top->m_requests.clear();
        // None of the texts names "Top" as the id, so the tool records the request without
        // answering.
        view->requestCommandJSON(c.text);
        ASSERT_EQ(top->m_requests.size(), 1u) << c.name;
        EXPECT_EQ(top->m_requests[0].size(), c.members) << c.name;
    }
    EXPECT_TRUE(below->m_requests.empty());

    Viewer::ExportCommentData data;
    view->acceptExternalData(&data);
    ASSERT_EQ(top->m_data.size(), 1u);
    // The same address arrives, so the tool sees the host's own object and not a copy.
    EXPECT_EQ(top->m_data[0], &data);

    // A bare library tool on top receives nothing, and nothing breaks.
    f.scene->SetCurrentAction(new BareTool());
    // The id names the tool beneath, yet the current tool decides who receives, so the data count
    // below stays at one.
    view->requestCommandJSON(QStringLiteral(R"({"id":"Top"})"));
    view->acceptExternalData(&data);
    EXPECT_EQ(top->m_data.size(), 1u);
}

TEST(ActionChannelTest, HostReplacingTheAnsweringToolInsideTheSignalDeletesItAfterward)
{
    Facade f(true);
    f.fill();
    auto* view = qobject_cast<GrGraphicsViewEmbeded*>(f.view());
    f.scene->SetCurrentAction(new Tool(f.editor, 0x7001, QStringLiteral("ZynVIewer.Comment")));
    events().clear();
    // The handler removes whichever tool is answering and starts another in its place, all while
    // that tool's code is still on the call stack.
    QObject::connect(view, &GrGraphicsViewEmbeded::signalResponseCommandJSON, [&f](const QString&) {
        events().push_back("host");
        f.scene->RemoveTopAction();
        f.scene->SetCurrentAction(new Tool(f.editor, 0x7002, QStringLiteral("Next")));
    });
    view->requestCommandJSON(QStringLiteral(R"({"id":"ZynVIewer.Comment"})"));
    // The request reaches the tool, its answer raises the signal and the host replaces it. Control
    // then returns into the old tool, which logs its answer, and it is deleted only when the
    // request is over.
    EXPECT_EQ(events(), (std::vector<std::string>{"host", "answered ZynVIewer.Comment", "destroyed ZynVIewer.Comment"}));
    auto* current = dynamic_cast<Tool*>(f.scene->GetCurrentAction());
    ASSERT_NE(current, nullptr);
    EXPECT_EQ(current->m_name, QStringLiteral("Next"));

    // Answering outside a request: the host's replacement waits for the answer to return.
    events().clear();
    // No request surrounds this answer, so the deletion comes at the end of the answer itself. The
    // pointer is dead after this line and must not be used again.
    current->responseCommandJSON(QJsonObject());
    EXPECT_EQ(events(), (std::vector<std::string>{"host", "destroyed Next"}));
}

TEST(ActionLogTextTest, HostTextIsEscapedAndCapped)
{
    // Pairs of raw and logged text. Control characters up to 0x7F get a short or two-digit escape,
    // the higher ones listed a four-digit one, and the last pair shows printable characters beyond
    // ASCII passing unchanged. The literal "\x07" is split from "end" because the compiler would
    // otherwise read the e as another hex digit.
    const std::pair<QString, QString> cases[] = {
        {QStringLiteral("a\nb"), QStringLiteral("a\\nb")},
        {QStringLiteral("tab\there\r"), QStringLiteral("tab\\there\\r")},
        {QString::fromLatin1("bell\x07" "end"), QStringLiteral("bell\\x07end")},
        {QString(QChar(0x7F)), QStringLiteral("\\x7f")},
        {QStringLiteral("{\"id\":\"ZynVIewer.Comment\"}"), QStringLiteral("{\"id\":\"ZynVIewer.Comment\"}")},
        // C1 controls, line and paragraph separators and bidirectional overrides can forge or
        // disguise a record in a terminal or a log viewer.
        {QString(QChar(0x85)) + QStringLiteral("next"), QStringLiteral("\\u0085next")},
        {QString(QChar(0x9B)) + QStringLiteral("31m"), QStringLiteral("\\u009b31m")},
        {QStringLiteral("a") + QChar(0x2028) + QStringLiteral("b") + QChar(0x2029), QStringLiteral("a\\u2028b\\u2029")},
        {QString(QChar(0x202A)) + QChar(0x202B) + QChar(0x202C) + QChar(0x202D) + QChar(0x202E),
         QStringLiteral("\\u202a\\u202b\\u202c\\u202d\\u202e")},
        {QString(QChar(0x2066)) + QChar(0x2067) + QChar(0x2068) + QChar(0x2069),
         QStringLiteral("\\u2066\\u2067\\u2068\\u2069")},
        {QString(QChar(0xA0)) + QChar(0x00E9) + QChar(0x2030) + QChar(0x0416),
         QString(QChar(0xA0)) + QChar(0x00E9) + QChar(0x2030) + QChar(0x0416)},
    };
    for (const auto& [raw, logged] : cases)
        EXPECT_EQ(logSafeText(raw), logged) << raw.toStdString();
    // A text of 100000 characters shrinks to fewer than 4200, including the closing note that
    // gives the full length.
    const QString capped = logSafeText(QString(100000, QLatin1Char('y')));
    EXPECT_LT(capped.size(), 4200);
    EXPECT_TRUE(capped.endsWith(QStringLiteral("(100000 characters)")));
}
