/*
 * Exercises a keyed tree and a linked list that own their nodes, checking walk order, ownership
 * and the moment of release. Entry and Item write their key or value to a caller's vector when
 * destroyed, EntryTree supplies the key and ordering that NameTree needs, and Keys and Values copy
 * out the walk order for comparison. Nodes enter through a unique_ptr and leave through Done,
 * TakeEach or the container's destructor. A log must be declared before the containers and owners
 * whose nodes write to it, because locals are destroyed in reverse order.
 */
#include "common/name_tree.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "support/small_stack.h"

namespace quillkit {
namespace {

using testing::OnSmallStack;

// A node that notes its disposal, so tests see what the containers release and when.
struct Entry : NameTree::Node {
    Entry(std::string k, std::vector<std::string>* log = nullptr) : key(std::move(k)), disposed(log) {}
    ~Entry() override {
        if (disposed) disposed->push_back(key);
    }
    std::string key;
    // Not owned; null turns logging off, otherwise the vector must outlive the node.
    std::vector<std::string>* disposed;
};

class EntryTree : public NameTree {
protected:
    // Byte order, with a prefix before its extensions: "A", "AB", "B".
    int Compare(std::string_view a, std::string_view b) const override { return a.compare(b); }
    // The view points into the node's own string, so a linked node's key must not change. The cast
    // holds because these tests put nothing but Entry nodes into an EntryTree.
    std::string_view GetKey(const Node& node) const override { return static_cast<const Entry&>(node).key; }
};

std::vector<std::string> Keys(const NameTree& tree) {
    std::vector<std::string> keys;
    tree.ForEachAs<Entry>([&](Entry& e) { keys.push_back(e.key); });
    return keys;
}

struct Item : NodeList::Node {
    Item(int v, std::vector<int>* log = nullptr) : value(v), disposed(log) {}
    ~Item() override {
        if (disposed) disposed->push_back(value);
    }
    int value;
    std::vector<int>* disposed;
};

std::vector<int> Values(const NodeList& list) {
    std::vector<int> values;
    list.ForEachAs<Item>([&](Item& item) { values.push_back(item.value); });
    return values;
}

TEST(NameTree, FindOnAnEmptyTreeFindsNothingAndLinksNothing) {
    // A lookup must not add a node, hence the emptiness check after the failed Find.
    EntryTree tree;
    EXPECT_EQ(tree.Find("A"), nullptr);
    EXPECT_TRUE(tree.IsEmpty());
}

TEST(NameTree, WalksInKeyOrderWhateverTheInsertionOrder) {
    EntryTree tree;
    for (const char* k : {"B", "A", "C", "AB", "BA"}) {
        auto e = std::make_unique<Entry>(k);
        EXPECT_NE(tree.Insert(e), nullptr);
        EXPECT_EQ(e, nullptr) << "a linked node belongs to the tree";
    }
    EXPECT_EQ(Keys(tree), (std::vector<std::string>{"A", "AB", "B", "BA", "C"}));
    ASSERT_NE(tree.Find("BA"), nullptr);
    EXPECT_EQ(static_cast<Entry*>(tree.Find("BA"))->key, "BA");
    EXPECT_EQ(tree.Find("BB"), nullptr);
}

TEST(NameTree, AnEqualKeyReturnsTheFirstNodeAndTheOfferedOneStaysTheCallers) {
    std::vector<std::string> disposed;
    EntryTree tree;
    auto first = std::make_unique<Entry>("K", &disposed);
    NameTree::Node* linked = tree.Insert(first);
    auto second = std::make_unique<Entry>("K", &disposed);
    // Remembers the address so the later check can tell an untouched second from one that was
    // emptied or replaced.
    Entry* offered = second.get();
    EXPECT_EQ(tree.Insert(second), linked);
    EXPECT_EQ(second.get(), offered);
    EXPECT_EQ(Keys(tree).size(), 1u);
    second.reset();
    EXPECT_EQ(disposed, std::vector<std::string>{"K"});   // the caller's copy only
    EXPECT_EQ(tree.Find("K"), linked);
}

TEST(NameTree, SearchOrInsertMakesANodeOnlyForAnAbsentKey) {
    EntryTree tree;
    int made = 0;
    auto maker = [&](std::string_view key) {
        ++made;
        return std::make_unique<Entry>(std::string(key));
    };
    NameTree::Node* a = tree.SearchOrInsert("A", maker);
    // The key is present now, so the maker must stay unused and the count remains 1.
    EXPECT_EQ(tree.SearchOrInsert("A", maker), a);
    EXPECT_EQ(made, 1);
    // A maker that makes nothing leaves the tree as it was.
    EXPECT_EQ(tree.SearchOrInsert("B", [](std::string_view) { return std::unique_ptr<NameTree::Node>(); }),
              nullptr);
    EXPECT_EQ(Keys(tree), std::vector<std::string>{"A"});
}

TEST(NameTree, DoneAndTheDestructorDisposeOfEveryNodeInKeyOrder) {
    std::vector<std::string> disposed;
    {
        EntryTree tree;
        for (const char* k : {"M", "C", "X", "A", "E"}) {
            auto e = std::make_unique<Entry>(k, &disposed);
            tree.Insert(e);
        }
        tree.Done();
        EXPECT_TRUE(tree.IsEmpty());
        EXPECT_EQ(disposed, (std::vector<std::string>{"A", "C", "E", "M", "X"}));
        // Done leaves the tree usable. Z goes in afterwards and stays until the closing brace, so
        // its log entry comes from the destructor.
        auto e = std::make_unique<Entry>("Z", &disposed);
        tree.Insert(e);
    }
    EXPECT_EQ(disposed.back(), "Z");
}

TEST(NameTree, TakeEachHandsEveryNodeToTheVisitorInOrder) {
    std::vector<std::string> disposed;
    EntryTree tree;
    for (const char* k : {"B", "A", "D", "C"}) {
        auto e = std::make_unique<Entry>(k, &disposed);
        tree.Insert(e);
    }
    std::vector<std::unique_ptr<NameTree::Node>> kept;
    std::vector<std::string> order;
    tree.TakeEach([&](std::unique_ptr<NameTree::Node> node) {
        order.push_back(static_cast<Entry&>(*node).key);
        // The size is read after the push: A makes it 1 and C makes it 3, so their nodes die with
        // the parameter, while B (2) and D (4) move to kept.
        if (order.size() % 2 == 0) kept.push_back(std::move(node));   // the rest are let go
    });
    EXPECT_TRUE(tree.IsEmpty());
    EXPECT_EQ(order, (std::vector<std::string>{"A", "B", "C", "D"}));
    EXPECT_EQ(disposed, (std::vector<std::string>{"A", "C"}));
    ASSERT_EQ(kept.size(), 2u);
    // The nodes handed out carry no links into the old tree: reinsert them elsewhere.
    EntryTree other;
    for (auto& node : kept) {
        // Ownership passes through release, so the pointer has one owner at a time before Insert
        // takes it from e.
        std::unique_ptr<Entry> e(static_cast<Entry*>(node.release()));
        other.Insert(e);
    }
    EXPECT_EQ(Keys(other), (std::vector<std::string>{"B", "D"}));
}

TEST(NodeList, OneNodeIsFirstAndLastAndHasNoNext) {
    NodeList list;
    EXPECT_TRUE(list.IsEmpty());
    EXPECT_EQ(list.First(), nullptr);
    NodeList::Node& node = list.Append(std::make_unique<Item>(7));
    EXPECT_FALSE(list.IsEmpty());
    EXPECT_EQ(list.First(), &node);
    EXPECT_EQ(list.Last(), &node);
    EXPECT_EQ(list.Next(node), nullptr);
}

TEST(NodeList, KeepsAppendOrderAndDisposesFirstToLast) {
    std::vector<int> disposed;
    NodeList list;
    for (int v : {3, 1, 2}) list.Append(std::make_unique<Item>(v, &disposed));
    EXPECT_EQ(Values(list), (std::vector<int>{3, 1, 2}));
    EXPECT_EQ(static_cast<Item*>(list.Next(*list.First()))->value, 1);
    EXPECT_EQ(static_cast<Item*>(list.Last())->value, 2);

    std::vector<int> taken;
    std::unique_ptr<NodeList::Node> keep;
    list.TakeEach([&](std::unique_ptr<NodeList::Node> node) {
        taken.push_back(static_cast<Item&>(*node).value);
        // The first node, 3, is held back; 1 and 2 are destroyed as the visitor lets them go, so
        // they reach the log first. Done later adds 3 and 9, giving 1, 2, 3, 9.
        if (!keep) keep = std::move(node);
    });
    EXPECT_TRUE(list.IsEmpty());
    EXPECT_EQ(taken, (std::vector<int>{3, 1, 2}));
    EXPECT_EQ(disposed, (std::vector<int>{1, 2}));
    list.Append(std::move(keep));
    list.Append(std::make_unique<Item>(9, &disposed));
    list.Done();
    EXPECT_TRUE(list.IsEmpty());
    EXPECT_EQ(disposed, (std::vector<int>{1, 2, 3, 9}));
}

TEST(NodeList, AMovedListLeavesAnEmptyOneThatStillWorks) {
    NodeList list;
    list.Append(std::make_unique<Item>(1));
    NodeList moved(std::move(list));
    EXPECT_TRUE(list.IsEmpty());
    list.Append(std::make_unique<Item>(2));
    EXPECT_EQ(Values(list), std::vector<int>{2});
    moved.Append(std::make_unique<Item>(3));
    EXPECT_EQ(Values(moved), (std::vector<int>{1, 3}));
    // The target still holds 2 here, so the result 1, 3 shows that assignment replaces the
    // contents instead of appending to them.
    list = std::move(moved);
    EXPECT_EQ(Values(list), (std::vector<int>{1, 3}));
    EXPECT_TRUE(moved.IsEmpty());
}

// Ascending keys would turn an unbalanced binary tree into one long chain, where a recursive walk
// or release needs a stack frame per node.
TEST(NameTree, AChainOfSortedNamesIsWalkedAndReleasedWithoutRecursion) {
    constexpr int kCount = 10000;
    std::vector<std::string> disposed;
    OnSmallStack([&] {
        std::vector<std::string> keys;
        {
            // The inner block makes the tree's destructor run inside OnSmallStack too, while keys,
            // holding copies, survives for the checks below.
            EntryTree tree;
            for (int i = 0; i < kCount; ++i) {
                char key[8];
                // Zero padding makes byte order match numeric order: "000009" sorts before
                // "000010", whereas "9" would follow "10". Six digits and the terminator take 7 of
                // the 8 bytes.
                std::snprintf(key, sizeof key, "%06d", i);
                tree.SearchOrInsert(key, [&](std::string_view k) {
                    return std::make_unique<Entry>(std::string(k), &disposed);
                });
            }
            keys = Keys(tree);
            // A failed ASSERT returns from this lambda alone; the checks after OnSmallStack still
            // run.
            ASSERT_NE(tree.Find("009999"), nullptr);
        }
        EXPECT_EQ(keys.size(), static_cast<std::size_t>(kCount));
        EXPECT_EQ(keys.back(), "009999");
    });
    EXPECT_EQ(disposed.size(), static_cast<std::size_t>(kCount));
    EXPECT_EQ(disposed.front(), "000000");

    OnSmallStack([] {
        NodeList list;
        // The list is destroyed as the lambda ends, so releasing its 200000 nodes must not recurse
        // from one to the next either.
        for (int i = 0; i < 200000; ++i) list.Append(std::make_unique<Item>(i));
    });
}

}  // namespace
}  // namespace quillkit
