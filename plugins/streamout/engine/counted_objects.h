#pragma once
// Reference counting for a build engine's objects, written once for every
// engine: objects that own themselves, and parts that live inside another
// object and share its count. Include it after build_engine.h.

#include <atomic>
#include <cstdint>

namespace vellum::buildengine {

// Told of every reference an object takes (+1, the one it is born with
// included) and gives back (-1). An engine has no use for it; an engine in
// the tests adds them all up, to show that the plug-in leaves none behind.
struct Untallied {
    static void Change(int) {}
};

// An object that owns itself and answers for `Interfaces`, one AddRef and
// one Release serving them all: one reference at birth, deleted with the
// last. The interfaces' own destructors are not virtual, which would add
// slots to their tables; this one is, and its entries come after every slot.
template <class Tally, class... Interfaces> class TalliedObject : public Interfaces... {
public:
    TalliedObject() { Tally::Change(1); }
    std::uint32_t AddRef() override {
        Tally::Change(1);
        return ++references_;
    }
    std::uint32_t Release() override {
        Tally::Change(-1);
        const std::uint32_t left = --references_;
        if (left == 0)
            delete this;
        return left;
    }

protected:
    virtual ~TalliedObject() = default;

private:
    std::atomic<std::uint32_t> references_{1};
};

template <class... Interfaces> using Counted = TalliedObject<Untallied, Interfaces...>;

// A part living inside its owner: its references are the owner's. The
// owner's type may still be incomplete where the part is declared.
template <class Owner, class Interface> class PartOf : public Interface {
public:
    explicit PartOf(Owner& owner) : owner_(owner) {}
    std::uint32_t AddRef() override { return owner_.AddRef(); }
    std::uint32_t Release() override { return owner_.Release(); }

protected:
    Owner& owner() const { return owner_; }

private:
    Owner& owner_;
};

} // namespace vellum::buildengine
