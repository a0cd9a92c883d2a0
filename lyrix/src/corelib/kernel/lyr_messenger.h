#pragma once

// The engine's postman between the front-end node tree (on the thread that created the
// engine) and the engine thread. Front-end records collect in a package; its first record
// posts one SubmitModificationPackage, which hands the whole package to the arbiter as one
// batch. Records for the front end come back as one posted NotifyExternalNode each, run
// while the Messenger's thread pumps its events.

#include "corelib/kernel/lyr_object.h"
#include "corelib/lyr_export.h"
#include "corelib/nodes/lyr_sceneinterfaces.h"

#include <memory>

namespace LYR {

class MessengerPrivate;
class SceneModification;

class LYR_API Messenger : public Object, public AbsMessenger
{
    LYR_OBJECT(Messenger, Object)

public:
    LYR_SLOT("void SubmitModificationPackage()", SubmitModificationPackage)
    LYR_SLOT("void NotifyExternalNode(const std::shared_ptr<SceneModification>& e)", NotifyExternalNode)

public:
    explicit Messenger(Object* parent = nullptr);
    ~Messenger() override;

    // Runs NotifyExternalNode: at once on the Messenger's thread, else posted.
    void ReceiveModification(const std::shared_ptr<SceneModification>& record) override;
    void SetSceneTables(SceneNodeTables* tables) override;
    // Any thread. The package's first record posts its submission.
    void AddToPackage(const std::shared_ptr<SceneModification>& record) override;

    // Hands the package to the tables' arbiter; without tables or arbiter it stays.
    void SubmitModificationPackage();
    // Delivers to the front-end node of the record's key; dropped when there is none.
    void NotifyExternalNode(const std::shared_ptr<SceneModification>& e);

    [[nodiscard]] MessengerPrivate& lyr_d();
    [[nodiscard]] const MessengerPrivate& lyr_d() const;
};

} // namespace LYR
