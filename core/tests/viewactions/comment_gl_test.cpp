// The comment tool and the default tool's host requests on a shown view: how a placed comment
// gets its text (dialog, comment-data exchange, JSON channel), the "get parameters" answer, the
// object id forms a host sends, and hosts that start or stop tools inside the channel signals.

#include "../vieweditor/facade_fixture.h"

#include "services/gr_ieditorgetter.h"
#include "viewactions/gr_actioncomment3d.h"
#include "viewactions/gr_actionhandlerbase.h"
#include "viewdocument/gr_comment3dobject.h"
#include "viewdocument/mb_comment3d.h"

#include "graphics/lyr_viewport.h"
#include "viewer/lyr_eventhandler.h"
#include "viewer/lyr_viewevent.h"

#include <QApplication>
#include <QDir>
#include <QInputDialog>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QTimer>

#include <cstdlib>
#include <functional>

namespace comment_test {

using facade_test::Facade;

// The channel between the tests' unsigned codes and the signed enum: 0xF0000020 becomes
// -268435424.
LYR::ActionType Code(unsigned int value)
{
    return static_cast<LYR::ActionType>(static_cast<int>(value));
}

// Gives the action handler access to the facade's editor. The pointer is borrowed; the facade owns
// the lifetime that matters here.
class Getter : public IEditorGetter
{
public:
    explicit Getter(IEditorDocument* editor) : m_editor(editor) {}
    IEditorDocument* editorDocument() override { return m_editor; }

private:
    IEditorDocument* m_editor;
};

// Walks the tree depth first and lists an object before its children, so the result is in tree
// order. A null object adds nothing.
void CollectComments(GrObject* object, std::vector<GrComment3DObject*>& out)
{
    if (!object)
        return;
    if (auto* comment = dynamic_cast<GrComment3DObject*>(object))
        out.push_back(comment);
    // A null child marks the end of the list, so no child count is needed.
    for (int i = 0; GrObject* child = object->child(i); ++i)
        CollectComments(child, out);
}

// Answers the next text dialogs: records what they showed, then types `text` (null: keeps the
// initial text) and accepts, or cancels.
struct DialogAnswer {
    QString text;
    bool accept = true;
    // Counts every dialog answered and is not reset by arm(), so it adds up over several dialogs
    // unless a test sets it to 0.
    int shown = 0;
    QString initial;
    QString title;
    QString label;

    // Must be called before the step that opens the dialog: a modal dialog runs its own event loop
    // and holds up the caller, so only a timer firing inside that loop can answer it. The timer
    // repeats and goes on answering later dialogs until disarm().
    void arm()
    {
        // Keeps to a single timer; two of them could both answer and count dialogs.
        disarm();
        auto* timer = new QTimer(qApp);
        timer->setInterval(20);
        // The timer is also the context object of the connection, so deleting it in disarm() ends
        // the callback with it.
        QObject::connect(timer, &QTimer::timeout, timer, [this, timer] {
            // Gives null when there is no modal widget or it is another kind of dialog; the tick
            // is then skipped and the next one, 20 ms later, looks again.
            auto* dialog = qobject_cast<QInputDialog*>(QApplication::activeModalWidget());
            if (!dialog)
                return;
            ++shown;
            // ZV_SCREENSHOT_DIR keeps a picture of the dialog.
            const QByteArray dir = qgetenv("ZV_SCREENSHOT_DIR");
            if (!dir.isEmpty())
                dialog->grab().save(QDir(QString::fromLocal8Bit(dir)).filePath(QStringLiteral("comment_dialog.png")));
            // Read before the text is replaced, otherwise it would record what the test typed and
            // not what the tool offered.
            initial = dialog->textValue();
            title = dialog->windowTitle();
            label = dialog->labelText();
            // Null and empty differ here: a null string leaves the offered text alone, while an
            // empty one would clear the field.
            if (!text.isNull())
                dialog->setTextValue(text);
            // Either call ends the dialog's event loop, after which the tool carries on inside
            // release(). The condition is the member, not the dialog's method.
            accept ? dialog->accept() : dialog->reject();
        });
        timer->start();
        m_timer = timer;
    }
    void disarm()
    {
        // Deleting null is harmless, so TearDown may disarm again after a test has already done
        // so.
        delete m_timer;
        m_timer = nullptr;
    }
    QTimer* m_timer = nullptr;
};

class CommentGLTest : public ::testing::Test
{
protected:
    // Builds a shown view with its model, either embedded in a host or as in the main window.
    // Tests call it first, since the other helpers use what it creates.
    void make(bool embedded)
    {
        ASSERT_NE(qgetenv("DISPLAY"), QByteArray()) << "gl tests need an X display (run under Xvfb)";
        m_facade = std::make_unique<Facade>(embedded, true);
        m_facade->fill();
        m_facade->build();
        // The engine becomes ready only while events are processed, and the tests send mouse
        // events and use the viewport right after this.
        ASSERT_TRUE(core_gltest::WaitFor([&] { return m_facade->scene->isEngineInitialized(); }));
        IEditorDocument::setCurrentEditor(m_facade->editor);
        // The handler is given a bare pointer to the getter, so the getter is created first and is
        // not released before the handler.
        m_getter = std::make_unique<Getter>(m_facade->editor);
        m_handler = std::make_unique<ActionHandlerBase>(m_getter.get());
    }
    // Takes things down in reverse: the dialog timer, the global current editor, the handler, then
    // the facade they refer to. The current editor is static and would otherwise still point to
    // this test's editor in the next one.
    void TearDown() override
    {
        m_dialog.disarm();
        IEditorDocument::setCurrentEditor(nullptr);
        m_handler.reset();
        m_facade.reset();
        // Lets the event loop run briefly, so that deferred deletions and queued events are dealt
        // with before the next test.
        QTest::qWait(20);
    }

    GrGraphicsScene* scene() const { return m_facade->scene; }
    // Null when the view is of another class, so it is used only after make(true).
    GrGraphicsViewEmbeded* embedded() const { return qobject_cast<GrGraphicsViewEmbeded*>(m_facade->view()); }
    std::vector<GrComment3DObject*> comments() const
    {
        std::vector<GrComment3DObject*> out;
        CollectComments(m_facade->root(), out);
        return out;
    }

    // Starts the tool and takes it through both points (past the face lookup) to the release.
    ActionComment3D* place(double x = 160, double y = 120)
    {
        auto* tool = dynamic_cast<ActionComment3D*>(m_handler->SetCurrentAction(Code(0xF0000020U)));
        EXPECT_NE(tool, nullptr);
        if (!tool)
            return nullptr;
        // State 0 waits for a press that hits a face. Going straight to 1 makes the placement
        // independent of where the model appears on the screen.
        tool->SetState(1);
        LYR::OMouseEvent press(LYR::Event::MousePress, MbCartPoint3D(x, y, 0), LYR::LeftButton, LYR::NoModifier);
        scene()->MousePressEvent(press);
        EXPECT_EQ(tool->GetState(), 2);
        return tool;
    }
    // Finishes what place() began, so both are given the same point. If the tool opens its dialog,
    // this call does not return until the dialog is answered.
    void release(double x = 160, double y = 120)
    {
        LYR::OMouseEvent up(LYR::Event::MouseRelease, MbCartPoint3D(x, y, 0), LYR::LeftButton, LYR::NoModifier);
        scene()->MouseReleaseEvent(up);
    }

    std::unique_ptr<Facade> m_facade;
    std::unique_ptr<Getter> m_getter;
    std::unique_ptr<ActionHandlerBase> m_handler;
    DialogAnswer m_dialog;
};

TEST(CommentObjectId, HostFormsOfTheId)
{
    struct Row {
        QJsonValue value;
        bool ok;
        unsigned int id;
    };
    // Numbers and numeric strings are accepted over the signed and the unsigned 32-bit range
    // together, and negative ones wrap: -2 + 4294967296 = 4294967294, which is 0xFFFFFFFE. One
    // step beyond either end, a fraction or another JSON type is refused.
    const Row rows[] = {
        {QJsonValue(0), true, 0u},
        {QJsonValue(17), true, 17u},
        {QJsonValue(2147483648.0), true, 0x80000000u},
        {QJsonValue(4294967295.0), true, 0xFFFFFFFFu},
        {QJsonValue(-1), true, 0xFFFFFFFFu},
        {QJsonValue(-2147483648.0), true, 0x80000000u},
        {QJsonValue(QStringLiteral("2147483648")), true, 0x80000000u},
        {QJsonValue(QStringLiteral("-2")), true, 0xFFFFFFFEu},
        {QJsonValue(4294967296.0), false, 0u},
        {QJsonValue(-2147483649.0), false, 0u},
        {QJsonValue(1.5), false, 0u},
        {QJsonValue(QStringLiteral("12a")), false, 0u},
        {QJsonValue(QStringLiteral("")), false, 0u},
        {QJsonValue(QStringLiteral("99999999999999999999")), false, 0u},
        {QJsonValue(true), false, 0u},
        {QJsonValue(), false, 0u},
        {QJsonValue(QJsonObject()), false, 0u},
    };
    for (const Row& row : rows) {
        // A value no row expects, so accepting an id without writing it would show up.
        unsigned int id = 12345;
        const bool ok = objectIdFromJson(row.value, id);
        // A JSON document holds an object or an array at its top, so the bare value is wrapped to
        // be printed.
        const QString shown = QString::fromUtf8(QJsonDocument(QJsonObject{{"v", row.value}}).toJson(QJsonDocument::Compact));
        EXPECT_EQ(ok, row.ok) << shown.toStdString();
        if (row.ok) {
            EXPECT_EQ(id, row.id) << shown.toStdString();
        }
    }
}

TEST_F(CommentGLTest, GetParametersAnswersWithTheStoredComment)
{
    make(true);
    // Nearly every coordinate has its own value, so two points swapped in the answer would show.
    auto* item = new MbComment3D(MbCartPoint3D(1, 2, 3), MbCartPoint3D(4, 5, 6), L"T");
    item->SetUser(L"U");
    item->SetDateTime(L"D");
    item->SetCameraPosition(MbCartPoint3D(7, 8, 9));
    item->SetCameraTargetPosition(MbCartPoint3D(0, 0, -1));
    item->SetCameraUpVector(MbVector3D(0, 1, 0));
    GrObject* added = m_facade->editor->addManager()->addItem(item, m_facade->root());
    ASSERT_NE(added, nullptr);
    QStringList answers;
    QObject::connect(embedded(), &GrGraphicsViewEmbeded::signalResponseCommandJSON,
                     [&](const QString& text) { answers << text; });

    // Compared character by character. QJsonObject writes its keys in sorted order, hence the
    // sequence here, and the unusual spellings of "datatime" and of the id are part of the
    // exchange and must stay as they are.
    const QString golden = QStringLiteral(
        "{\"data\":{\"action\":\"data\",\"datatime\":\"D\",\"point1\":{\"x\":1,\"y\":2,\"z\":3},"
        "\"point2\":{\"x\":4,\"y\":5,\"z\":6},\"position\":{\"x\":7,\"y\":8,\"z\":9},"
        "\"target\":{\"x\":0,\"y\":0,\"z\":-1},\"text\":\"T\",\"upVector\":{\"x\":0,\"y\":1,\"z\":0},\"user\":\"U\"},"
        "\"id\":\"ZynVIewer.Comment\"}");
    const QString id = QString::number(added->id());
    // The host may send the object id as a number or as a quoted string; both must give the same
    // answer.
    for (const QString& form : {id, QStringLiteral("\"") + id + QStringLiteral("\"")}) {
        answers.clear();
        embedded()->requestCommandJSON(
            QStringLiteral("{\"id\":\"ZynVIewer.Comment\",\"action\":\"get parameters\",\"objectid\":%1}").arg(form));
        ASSERT_EQ(answers.size(), 1) << form.toStdString();
        EXPECT_EQ(answers[0], golden);
    }

    // No answer: not a comment, too large, another action, another id, broken text.
    answers.clear();
    // An object that does exist in the scene, so it is its type alone that rules it out.
    const unsigned int box = m_facade->boxOf(0)->id();
    for (const QString& request :
         {QStringLiteral("{\"id\":\"ZynVIewer.Comment\",\"action\":\"get parameters\",\"objectid\":%1}").arg(box),
          QStringLiteral("{\"id\":\"ZynVIewer.Comment\",\"action\":\"get parameters\",\"objectid\":4294967296}"),
          QStringLiteral("{\"id\":\"ZynVIewer.Comment\",\"action\":\"get\",\"objectid\":%1}").arg(id),
          QStringLiteral("{\"id\":\"ZynViewer.Other\",\"action\":\"get parameters\",\"objectid\":%1}").arg(id),
          QStringLiteral("{\"id\":\"ZynVIewer.Comment\",\"action\":\"get parameters\",\"objectid\":"),
          QStringLiteral("[1,2]")})
        embedded()->requestCommandJSON(request);
    EXPECT_TRUE(answers.isEmpty()) << answers.join(QLatin1Char('\n')).toStdString();

    // Sent while the comment tool runs, the request reaches that tool, which ignores it.
    place();
    // The tool started just above has had its press but no release, so it is still the one
    // receiving requests. The same request was answered earlier in this test when no tool was
    // running.
    embedded()->requestCommandJSON(
        QStringLiteral("{\"id\":\"ZynVIewer.Comment\",\"action\":\"get parameters\",\"objectid\":%1}").arg(id));
    EXPECT_TRUE(answers.isEmpty());
}

TEST_F(CommentGLTest, InTheMainWindowTheDialogGivesTheTextWithTheReleasePointFirst)
{
    make(false);
    // A press over empty space finds no face: the tool waits on.
    auto* waiting = dynamic_cast<ActionComment3D*>(m_handler->SetCurrentAction(Code(0xF0000020U)));
    ASSERT_NE(waiting, nullptr);
    // A point near the corner of the view, away from the model.
    LYR::OMouseEvent move(LYR::Event::MouseMove, MbCartPoint3D(2, 2, 0), LYR::NoButton, LYR::NoModifier);
    scene()->MouseMoveEvent(move);
    LYR::OMouseEvent press(LYR::Event::MousePress, MbCartPoint3D(2, 2, 0), LYR::LeftButton, LYR::NoModifier);
    scene()->MousePressEvent(press);
    EXPECT_EQ(waiting->GetState(), 0);
    // Asking for the tool that is already running stops it. This has to happen before place(),
    // whose identical call would otherwise stop the tool instead of starting one.
    m_handler->SetCurrentAction(Code(0xF0000020U));
    ASSERT_TRUE(scene()->GetEventHandler()->GetActions().empty());

    // With no name set when the tool starts, a user read too early would not match the one
    // expected below.
    unsetenv("USERNAME");
    ActionComment3D* tool = place(150, 110);
    ASSERT_NE(tool, nullptr);
    // The user is read at the release, not at the start.
    setenv("USERNAME", "R\xC3\xA9my", 1);
    // What the release will see: no event is handled in between.
    MbCartPoint3D world;
    // Converts the release position to world coordinates through the same viewport; the tool is
    // expected to offer this point as "(x;y;z)".
    scene()->GetViewPort()->ScreenPointToWorldPoint(MbCartPoint3D(150, 110, 0), world);
    const QString expected =
        QStringLiteral("(%1;%2;%3)").arg(world.x, 0, 'g', -1).arg(world.y, 0, 'g', -1).arg(world.z, 0, 'g', -1);
    // The answer's text is still null here, so the offered point is accepted unchanged and has to
    // end up as the comment's text as well.
    m_dialog.arm();
    release(150, 110);
    // The environment belongs to the whole process, so the name is removed again for later tests.
    unsetenv("USERNAME");
    EXPECT_EQ(m_dialog.shown, 1);
    EXPECT_EQ(m_dialog.initial, expected);
    EXPECT_EQ(m_dialog.title, QStringLiteral("Enter comment"));
    EXPECT_EQ(m_dialog.label, QStringLiteral("Comment:"));
    const auto placed = comments();
    ASSERT_EQ(placed.size(), 1u);
    EXPECT_EQ(QString::fromStdWString(placed[0]->comment()->GetText()), expected);
    EXPECT_EQ(QString::fromStdWString(placed[0]->comment()->GetUser()), QStringLiteral("R\u00e9my"));
    EXPECT_FALSE(placed[0]->comment()->GetDateTime().empty());
    EXPECT_TRUE(scene()->GetEventHandler()->GetActions().empty()) << "one comment per start";

    // Cancelled: nothing more, and the tool still ends.
    m_dialog.accept = false;
    // The timer armed for the first dialog is still running and now cancels this one, which brings
    // the count to 2.
    place();
    release();
    EXPECT_EQ(m_dialog.shown, 2);
    EXPECT_EQ(comments().size(), 1u);
    EXPECT_TRUE(scene()->GetEventHandler()->GetActions().empty());
}

// The dialog's field takes no more than a comment shows: a longer paste stops at the limit.
TEST_F(CommentGLTest, TheDialogTakesNoMoreTextThanACommentShows)
{
    make(false);
    ASSERT_NE(place(), nullptr);
    // 500 characters beyond the limit; the comment must end up with exactly kTextLimit of them,
    // neither the full text nor none.
    m_dialog.text = QString(int(MbComment3D::kTextLimit) + 500, QLatin1Char('w'));
    m_dialog.arm();
    release();
    ASSERT_EQ(m_dialog.shown, 1);
    const auto placed = comments();
    ASSERT_EQ(placed.size(), 1u);
    EXPECT_EQ(placed[0]->comment()->GetText(), std::wstring(MbComment3D::kTextLimit, L'w'));
}

TEST_F(CommentGLTest, AnEmbeddingHostSuppliesTheText)
{
    make(true);
    const QDateTime when(QDate(2026, 5, 4), QTime(3, 2, 1), Qt::UTC);
    // One host behaviour with its outcome: what the exchange answers, whether the JSON channel
    // replies, how many dialogs follow and what the new comment holds.
    struct Row {
        const char* name;
        Viewer::ExternalDataResult answer;
        QString exchangeText;
        bool json;
        int dialogs;
        bool added;
        QString text;
        QString user;
        QString date;
    };
    // Text from an accepted exchange makes the dialog unnecessary. Without it the dialog supplies
    // the text while user and date still come from the host. A JSON reply fills in user and date
    // too, but its text "j" does not spare the user the dialog. A cancelled exchange adds no
    // comment.
    const Row rows[] = {
        {"answer 1 with text", Viewer::Accepted, QStringLiteral("host"), false, 0, true, QStringLiteral("host"),
         QStringLiteral("hu"), when.toString(Qt::TextDate)},
        {"answer 1 without text", Viewer::Accepted, QString(), false, 1, true, QStringLiteral("typed"),
         QStringLiteral("hu"), when.toString(Qt::TextDate)},
        {"JSON only", Viewer::NoAnswer, QString(), true, 1, true, QStringLiteral("typed"), QStringLiteral("ju"),
         QStringLiteral("jd")},
        {"answer 2", Viewer::Cancelled, QStringLiteral("host"), false, 0, false, QString(), QString(), QString()},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Comments from earlier rows stay in the model, so each row compares with the count it
        // started from.
        const std::size_t before = comments().size();
        QMetaObject::Connection exchange = QObject::connect(
            embedded(), &GrGraphicsViewEmbeded::signalExternalData,
            [&](Viewer::ExportDataType type, Viewer::ExternalDataResult& result) {
                // Leaving the result untouched is how this host gives no answer, and the tool then
                // has to turn to the JSON channel.
                if (type != Viewer::CommentData || row.answer == Viewer::NoAnswer)
                    return;
                Viewer::ExportCommentData data;
                data.text = row.exchangeText;
                data.user = QStringLiteral("hu");
                data.dateTime = when;
                // Hands over the address of a local, which is valid only until this handler
                // returns.
                embedded()->acceptExternalData(&data);
                // The answer travels back through the reference, which works because the handler
                // runs directly inside the emit.
                result = row.answer;
            });
        QMetaObject::Connection channel =
            QObject::connect(embedded(), &GrGraphicsViewEmbeded::signalResponseCommandJSON, [&](const QString& text) {
                // Replies to the data request only; other messages on the channel are ignored. The
                // reply is sent from inside the signal, so it reaches the tool while it is still
                // asking.
                if (!row.json || !text.contains(QLatin1String("request_data")))
                    return;
                embedded()->requestCommandJSON(QStringLiteral("{\"id\":\"ZynVIewer.Comment\",\"action\":\"data\","
                                                              "\"text\":\"j\",\"user\":\"ju\",\"datatime\":\"jd\"}"));
            });
        m_dialog.shown = 0;
        m_dialog.text = QStringLiteral("typed");
        // Armed even for rows that expect no dialog: an unexpected one is then answered and
        // counted instead of blocking the test for good.
        m_dialog.arm();
        place();
        release();
        m_dialog.disarm();
        // The view lives on into the next row, and so would these handlers, which refer to the
        // current row and its locals.
        QObject::disconnect(exchange);
        QObject::disconnect(channel);
        EXPECT_EQ(m_dialog.shown, row.dialogs);
        const auto placed = comments();
        ASSERT_EQ(placed.size(), before + (row.added ? 1 : 0));
        if (row.added) {
            // The last comment in tree order is taken to be the one just added.
            const MbComment3D* comment = placed.back()->comment();
            EXPECT_EQ(QString::fromStdWString(comment->GetText()), row.text);
            EXPECT_EQ(QString::fromStdWString(comment->GetUser()), row.user);
            EXPECT_EQ(QString::fromStdWString(comment->GetDateTime()), row.date);
        }
        EXPECT_TRUE(scene()->GetEventHandler()->GetActions().empty()) << "the tool ended";
    }
}

// The handler is called while the comment tool is still in the middle of emitting a signal, so the
// tool may be covered or stopped before its own code continues. It must then add no comment and
// open no dialog.
TEST_F(CommentGLTest, AHostStartingOrStoppingToolsInsideTheSignalsLeavesTheToolIntact)
{
    make(true);
    struct Row {
        const char* name;
        bool inExchange;
        unsigned int code;
    };
    // The orbit code puts another tool on top of the comment tool, while the comment's own code
    // stops it, since asking for a running tool ends it.
    const Row rows[] = {
        {"orbit inside the exchange", true, 0xF0000015U},
        {"orbit inside the JSON answer", false, 0xF0000015U},
        {"comment stopped inside the exchange", true, 0xF0000020U},
        {"comment stopped inside the JSON answer", false, 0xF0000020U},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        bool fired = false;
        // Acts once per row. A second emission would otherwise call the handler again, and with
        // the comment's code that could start the tool anew.
        auto act = [&] {
            if (fired)
                return;
            fired = true;
            m_handler->SetCurrentAction(Code(row.code));
        };
        QMetaObject::Connection exchange = QObject::connect(
            embedded(), &GrGraphicsViewEmbeded::signalExternalData, [&](Viewer::ExportDataType, Viewer::ExternalDataResult& result) {
                // These rows claim acceptance without handing over any data, then switch tools
                // before the signal returns. In the other rows the result stays as it was, so the
                // tool goes on to the JSON channel.
                if (row.inExchange) {
                    result = Viewer::Accepted;
                    act();
                }
            });
        QMetaObject::Connection channel = QObject::connect(embedded(), &GrGraphicsViewEmbeded::signalResponseCommandJSON,
                                                           [&](const QString&) {
                                                               if (!row.inExchange)
                                                                   act();
                                                           });
        m_dialog.shown = 0;
        m_dialog.arm();
        place();
        release();
        m_dialog.disarm();
        QObject::disconnect(exchange);
        QObject::disconnect(channel);
        // Without this a signal that was never sent would let the row pass, as no tool would have
        // been switched.
        EXPECT_TRUE(fired);
        EXPECT_EQ(m_dialog.shown, 0);
        // Whatever the host left runs on (a covered comment tool keeps its phantom until it goes).
        scene()->RemoveAllActions();
        EXPECT_TRUE(scene()->GetEventHandler()->GetActions().empty());
        // Checked after the remaining tools are gone, so that their removal must not add a comment
        // either.
        EXPECT_TRUE(comments().empty()) << "no comment was added";
    }
}

} // namespace comment_test
