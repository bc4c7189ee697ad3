// Two small containers the tools share for what they gather and list:
//
// NameTree: an unbalanced binary search tree whose order and keys come from the
// concrete tree type (Compare, GetKey). Its shape is the order of insertion; of two
// equal keys the first one inserted stays and the second is not linked. Walks and
// disposal use an explicit stack, so a tree of thousands of names inserted in sorted
// order (one long chain) does not exhaust the call stack.
//
// NodeList: a singly linked list kept by its tail, appended at the end.
//
// Ownership: a node belongs to its container once linked and is disposed of through
// its virtual destructor. A node that Insert does not link stays with the caller.
//
//     struct Entry : NameTree::Node { std::string name; };
//     class Entries : public NameTree { ... Compare, GetKey ... };
//     auto e = std::make_unique<Entry>(...);
//     tree.Insert(e);          // e is empty when linked, still the caller's when not
//     tree.ForEach([](NameTree::Node& n) { use(static_cast<Entry&>(n)); });
#pragma once

#include <functional>
#include <memory>
#include <string_view>

namespace quillkit {

class NameTree {
public:
    class Node {
    public:
        Node() = default;
        Node(const Node&) = delete;
        Node& operator=(const Node&) = delete;
        // Releases the node and whatever it owns; subtrees still hanging from it are
        // released one by one, without recursion.
        virtual ~Node();

    private:
        friend class NameTree;
        std::unique_ptr<Node> left_;   // smaller keys
        std::unique_ptr<Node> right_;  // larger keys
    };

    using Visitor = std::function<void(Node&)>;
    using Taker = std::function<void(std::unique_ptr<Node>)>;
    using NodeMaker = std::function<std::unique_ptr<Node>(std::string_view key)>;

    NameTree() = default;
    NameTree(const NameTree&) = delete;
    NameTree& operator=(const NameTree&) = delete;
    NameTree(NameTree&&) noexcept = default;
    NameTree& operator=(NameTree&&) noexcept = default;
    virtual ~NameTree();

    bool IsEmpty() const { return root_ == nullptr; }

    // Calls visit once per node in ascending key order. The right link of a node is
    // read before the node is visited.
    void ForEach(const Visitor& visit) const;
    // ForEach for a tree whose nodes are all of the caller's type T.
    template <class T, class F>
    void ForEachAs(F&& visit) const {
        ForEach([&visit](Node& node) { visit(static_cast<T&>(node)); });
    }

    // Hands every node, in ascending key order, to take, which then owns it (and may
    // keep it or let it go). The tree is empty afterwards.
    void TakeEach(const Taker& take);

    // Disposes of every node in key order; the tree is then empty.
    void Done();

    // The node whose key compares equal to key; when there is none, make(key) is called
    // and the node it returns is linked where the search ended. A maker that returns
    // nothing links nothing, and the result is then nullptr.
    Node* SearchOrInsert(std::string_view key, const NodeMaker& make);

    // The node whose key compares equal to key, or nullptr; the tree does not change.
    Node* Find(std::string_view key) const;

    // Links the node under its own key. When an equal key is already present the
    // existing node is returned and the offered node stays in `node`, the caller's;
    // otherwise `node` is emptied and the linked node is returned.
    template <class T>
    Node* Insert(std::unique_ptr<T>& node) {
        std::unique_ptr<Node> offered(node.release());
        Node* result = InsertNode(offered);
        node.reset(static_cast<T*>(offered.release()));
        return result;
    }

protected:
    // Negative when a sorts before b, 0 when equal, positive after.
    virtual int Compare(std::string_view a, std::string_view b) const = 0;
    virtual std::string_view GetKey(const Node& node) const = 0;

private:
    Node* InsertNode(std::unique_ptr<Node>& node);

    std::unique_ptr<Node> root_;
};

class NodeList {
public:
    class Node {
    public:
        Node() = default;
        Node(const Node&) = delete;
        Node& operator=(const Node&) = delete;
        // Nodes still chained after this one are released one by one.
        virtual ~Node();

    private:
        friend class NodeList;
        std::unique_ptr<Node> next_;
    };

    using Visitor = std::function<void(Node&)>;
    using Taker = std::function<void(std::unique_ptr<Node>)>;

    NodeList() = default;
    NodeList(const NodeList&) = delete;
    NodeList& operator=(const NodeList&) = delete;
    NodeList(NodeList&& other) noexcept;
    NodeList& operator=(NodeList&& other) noexcept;
    virtual ~NodeList();

    bool IsEmpty() const { return tail_ == nullptr; }
    // Adds the node at the end; the list owns it from now on.
    Node& Append(std::unique_ptr<Node> node);
    Node* First() const { return head_.get(); }
    Node* Last() const { return tail_; }
    // The node after node, or nullptr when node is the last.
    Node* Next(const Node& node) const { return node.next_.get(); }

    // Calls visit for each node from first to last; the successor is read first.
    void ForEach(const Visitor& visit) const;
    template <class T, class F>
    void ForEachAs(F&& visit) const {
        ForEach([&visit](Node& node) { visit(static_cast<T&>(node)); });
    }
    // Hands each node from first to last to take, which then owns it; the list is
    // empty afterwards.
    void TakeEach(const Taker& take);
    // Disposes of every node, first to last; the list is then empty.
    void Done();

private:
    std::unique_ptr<Node> head_;
    Node* tail_ = nullptr;
};

}  // namespace quillkit
