#pragma once
// A small tree for the editors: a root that records help topics and status
// texts and hands its time to one owner of variables below it, plus a
// scripted desktop for menus, entries and cursors.

#include <vector>

#include "platform/scripted_desktop.h"
#include "variables/registrations.h"
#include "variables/var_item.h"

namespace vellum::testing {

class RecordingRoot : public VarItem {
public:
    int ShowHelp(int topic_id) override {
        topics.push_back(topic_id);
        return topic_id;
    }
    bool ShowStatusById(int id, const Rect&) override {
        statuses.push_back(id);
        return true;
    }
    ResultFlags SetTime(int t) override {
        const ResultFlags flags = VarItem::SetTime(t);
        if (owner)
            owner->SetTime(time());
        return flags;
    }
    ResultFlags HandleResult(ResultFlags flags) override {
        results.push_back(flags);
        return VarItem::HandleResult(flags);
    }

    VarItem* owner = nullptr;
    std::vector<int> topics;
    std::vector<int> statuses;
    std::vector<ResultFlags> results;
};

class EditorTree {
public:
    EditorTree() {
        owner.set_parent(&root);
        root.owner = &owner;
        owner.variables().register_group(kSourceRectangleVars);
        owner.variables().register_group(kDestinationRectangleVars);
        SetCurrentDesktop(&desktop);
    }
    ~EditorTree() { SetCurrentDesktop(nullptr); }

    RecordingRoot root;
    VarItem owner;
    ScriptedDesktop desktop;
};

} // namespace vellum::testing
