// The model tree on a big assembly (100 assemblies of 100 solids) beside a plain QTreeWidget
// doing the same work: rows added with the panel's fit requests, the root unchecked, every row
// selected from the scene's selection, and the boxes refreshed over all objects.
//   modeltree_bench [--rounds N]   (needs a display: run under Xvfb)
#include "bench_support.h"

#include "stub_editor.h"
#include "stub_object.h"

#include "treepanel/gr_treemodelview.h"

#include <QApplication>
#include <QItemSelection>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

namespace {

using zv::bench::Clock;

// One root, 100 assemblies and 100 solids in each make 1 + 100 * (1 + 100) = 10,101 rows. Both
// sides build from these two constants, so changing one keeps the trees equal in size.
constexpr int kAssemblies = 100;
constexpr int kSolids = 100;

// Stands in for the panel: a fit lays the whole tree out.
class FitPanel : public QWidget
{
public:
    // Null until Ours sets it, and event() tests for that. It must point at a TreeModelView,
    // because event() casts it down without a check.
    QTreeWidget* tree = nullptr;

protected:
    // Asking for an item's rectangle makes the view carry out its pending layout, so the cost of a
    // fit falls inside the timed work. Returning true ends the handling of a fit request here;
    // other events go on to QWidget.
    bool event(QEvent* e) override
    {
        if (e->type() == TreeModelView::FitRequestEvent && tree) {
            (void)tree->visualItemRect(tree->topLevelItem(0));
            (void)static_cast<TreeModelView*>(tree)->viewportSizeHint();
            return true;
        }
        return QWidget::event(e);
    }
};

// Our side: the objects, the tree in its stand-in panel, shown.
struct Ours {
    // Members are destroyed in reverse order: the panel goes first and deletes its child tree,
    // then root, then the editor. Keep this order so that the tree never outlives the objects and
    // editor it was given.
    core_test::KeyedEditor editor;
    std::unique_ptr<GrObject> root;
    std::vector<GrObject*> order; // each object with its parent, in loader order
    std::vector<GrObject*> parents;
    FitPanel panel;
    TreeModelView* tree = new TreeModelView(&panel);

    Ours()
    {
        auto* layout = new QVBoxLayout(&panel);
        layout->addWidget(tree);
        panel.tree = tree;
        panel.resize(250, 800);
        tree->setEditor(&editor);
        unsigned id = 0;
        // Ids follow creation order: the root is 1, the first assembly 2, its solids 3 to 102, the
        // second assembly 103. Adding the id to a fixed base gives each object a distinct key.
        auto make = [&](GrObject* parent, GrObjectType type) {
            ++id;
            auto* object = new core_test::StubObject(id, LYR::NodeKey(0x7C000000ull + id),
                                                     QStringLiteral("Object %1").arg(id), type);
            if (parent)
                parent->appendChild(object);
            editor.m_byKey[object->repId()] = object;
            order.push_back(object);
            parents.push_back(parent);
            return object;
        };
        root.reset(make(nullptr, GrModelType));
        for (int a = 0; a < kAssemblies; ++a) {
            GrObject* assembly = make(root.get(), GrAssemblyType);
            for (int s = 0; s < kSolids; ++s)
                make(assembly, GrSolidType);
        }
        // Showing the panel and draining the event queue here keeps first-show work out of the
        // timings.
        panel.show();
        QApplication::processEvents();
    }
    void fill()
    {
        // A parent comes before its children in order, so its append request has been made by the
        // time theirs are. The root's entry in parents is null.
        for (std::size_t i = 0; i < order.size(); ++i)
            tree->slotAppendItem(order[i], parents[i]);
        QApplication::processEvents();
    }
};

// The reference: a plain QTreeWidget with the same rows.
struct Plain {
    QWidget panel;
    QTreeWidget* tree = new QTreeWidget(&panel);
    QIcon icon;

    Plain()
    {
        auto* layout = new QVBoxLayout(&panel);
        layout->addWidget(tree);
        tree->setHeaderHidden(true);
        tree->setSelectionMode(QAbstractItemView::ExtendedSelection);
        panel.resize(250, 800);
        panel.show();
        QApplication::processEvents();
    }
    // Returns an item without a parent; the caller must attach it to the tree, which then owns it.
    QTreeWidgetItem* row(int n)
    {
        auto* item = new QTreeWidgetItem();
        item->setCheckState(0, Qt::Checked);
        item->setIcon(0, icon);
        item->setText(0, QStringLiteral("Object %1").arg(n));
        item->setForeground(0, QColor(62, 62, 62));
        return item;
    }
    void fill()
    {
        int n = 0;
        QTreeWidgetItem* root = row(++n);
        tree->addTopLevelItem(root);
        // Expansion belongs to the view, so the root can be expanded only after it has been added
        // to the tree. Later rows then go into an open branch.
        root->setExpanded(true);
        for (int a = 0; a < kAssemblies; ++a) {
            QTreeWidgetItem* assembly = row(++n);
            root->addChild(assembly);
            for (int s = 0; s < kSolids; ++s)
                assembly->addChild(row(++n));
        }
        (void)tree->visualItemRect(root);
        QApplication::processEvents();
    }
    // Walks the tree with its own stack and writes the state to each row. The tree must be filled
    // first, since the top-level item is dereferenced unchecked. Blocking the widget's signals
    // suppresses itemChanged, while the model still tells the view about the data.
    void setAll(Qt::CheckState state)
    {
        const QSignalBlocker blocker(tree);
        std::vector<QTreeWidgetItem*> pending{tree->topLevelItem(0)};
        while (!pending.empty()) {
            QTreeWidgetItem* item = pending.back();
            pending.pop_back();
            item->setCheckState(0, state);
            for (int i = 0; i < item->childCount(); ++i)
                pending.push_back(item->child(i));
        }
    }
};

// Events are drained before the clock is read again, so layout and painting that the work only
// queued are counted too.
template <typename Work>
double timed(Work work)
{
    const auto start = Clock::now();
    work();
    QApplication::processEvents();
    return zv::bench::Ms(start, Clock::now());
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    int rounds = 5;
    // A count that is zero, negative or not a number becomes 1, and other arguments are ignored.
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "--rounds") == 0 && i + 1 < argc)
            rounds = std::max(1, std::atoi(argv[++i]));

    std::vector<zv::bench::Pair> pairs;
    // Each run builds a new fixture before the clock starts and destroys it after the time is
    // taken, so no run inherits rows or states from another.
    pairs.push_back({"insert_10000_rows",
                     [] {
                         Ours ours;
                         return timed([&] { ours.fill(); });
                     },
                     [] {
                         Plain plain;
                         return timed([&] { plain.fill(); });
                     }});
    pairs.push_back({"uncheck_root",
                     [] {
                         Ours ours;
                         ours.fill();
                         return timed([&] { ours.tree->itemOf(ours.root.get())->setCheckState(0, Qt::Unchecked); });
                     },
                     [] {
                         Plain plain;
                         plain.fill();
                         return timed([&] { plain.setAll(Qt::Unchecked); });
                     }});
    pairs.push_back({"select_all_from_scene",
                     [] {
                         Ours ours;
                         ours.fill();
                         std::set<SelectKey> keys;
                         for (GrObject* object : ours.order)
                             keys.insert(SelectKey(object->repId()));
                         return timed([&] { ours.tree->setSelection(keys); });
                     },
                     [] {
                         Plain plain;
                         plain.fill();
                         return timed([&] {
                             // A selection range covers only siblings under one parent. The whole
                             // tree therefore takes 102 ranges: one for the root, one for the
                             // assemblies and one for the solids of each assembly. They are
                             // applied in one select call, so the selection changes once.
                             QItemSelection selection;
                             QAbstractItemModel* model = plain.tree->model();
                             const QModelIndex rootIndex = model->index(0, 0);
                             const int assemblies = model->rowCount(rootIndex);
                             selection.select(rootIndex, rootIndex);
                             selection.select(model->index(0, 0, rootIndex), model->index(assemblies - 1, 0, rootIndex));
                             for (int a = 0; a < assemblies; ++a) {
                                 const QModelIndex assembly = model->index(a, 0, rootIndex);
                                 selection.select(model->index(0, 0, assembly),
                                                  model->index(model->rowCount(assembly) - 1, 0, assembly));
                             }
                             plain.tree->selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect |
                                                                                 QItemSelectionModel::Rows);
                         });
                     }});
    pairs.push_back({"refresh_all",
                     [] {
                         Ours ours;
                         ours.fill();
                         // Hiding the root and copying the object list happen before the clock
                         // starts, leaving only the refresh to be timed.
                         ours.root->setVisible(false);
                         const std::list<GrObject*> all(ours.order.begin(), ours.order.end());
                         return timed([&] { ours.tree->refreshTree(&all); });
                     },
                     [] {
                         Plain plain;
                         plain.fill();
                         // The plain tree has no objects to read states from, so its counterpart
                         // to a refresh is writing a state to every row.
                         return timed([&] { plain.setAll(Qt::Unchecked); });
                     }});

    zv::bench::PairTable table;
    table.ours = "TreeModelView";
    table.reference = "QTreeWidget";
    table.prefix = "modeltree_";
    std::printf("model tree, %d rows, %d rounds (target: each step at most 1.3x Qt)\n",
                1 + kAssemblies * (1 + kSolids), rounds);
    zv::bench::RunPairs(pairs, rounds, table);
    // The exit code does not depend on the ratios; the 1.3x target is only printed for the reader.
    return 0;
}
