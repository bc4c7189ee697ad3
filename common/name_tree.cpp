/*
 * Runs the name tree and the node list with loops and explicit stacks in place of recursion. Both
 * insertion paths of the tree meet in SearchOrInsert, which descends by Compare and links a new
 * node at the empty link where the search ends. Disposal of either container goes through its
 * TakeEach, which detaches nodes before handing them on; Done and the destructors reach it with a
 * taker that lets each node go. The list also keeps a raw pointer to its last node, which has to
 * change together with the owning head.
 */
#include "common/name_tree.h"

#include <utility>
#include <vector>

namespace quillkit {

NameTree::Node::~Node() {
    // Subtrees are detached onto a worklist so that a long chain is released in a loop.
    std::vector<std::unique_ptr<Node>> pending;
    // Each node popped below loses both subtrees before it goes out of scope, so its own
    // destructor finds empty links and the nesting stops at one level.
    if (left_) pending.push_back(std::move(left_));
    if (right_) pending.push_back(std::move(right_));
    while (!pending.empty()) {
        std::unique_ptr<Node> node = std::move(pending.back());
        pending.pop_back();
        if (node->left_) pending.push_back(std::move(node->left_));
        if (node->right_) pending.push_back(std::move(node->right_));
    }
}

// Done calls neither Compare nor GetKey, which are pure virtual here and whose overrides are
// already gone when this base destructor runs.
NameTree::~NameTree() { Done(); }

void NameTree::ForEach(const Visitor& visit) const {
    std::vector<Node*> path;
    Node* node = root_.get();
    while (node != nullptr || !path.empty()) {
        // path holds the nodes whose left side has been entered but which are not yet visited, so
        // it grows no deeper than the tree is high.
        while (node != nullptr) {
            path.push_back(node);
            node = node->left_.get();
        }
        Node* current = path.back();
        path.pop_back();
        node = current->right_.get();
        visit(*current);
    }
}

void NameTree::TakeEach(const Taker& take) {
    std::vector<std::unique_ptr<Node>> path;
    std::unique_ptr<Node> node = std::move(root_);
    while (node || !path.empty()) {
        while (node) {
            // The left link is emptied before the node is stacked and the right one before it is
            // taken, so take receives a node without subtrees.
            std::unique_ptr<Node> left = std::move(node->left_);
            path.push_back(std::move(node));
            node = std::move(left);
        }
        std::unique_ptr<Node> current = std::move(path.back());
        path.pop_back();
        node = std::move(current->right_);
        take(std::move(current));
    }
}

void NameTree::Done() {
    TakeEach([](std::unique_ptr<Node>) {});
}

NameTree::Node* NameTree::SearchOrInsert(std::string_view key, const NodeMaker& make) {
    // link addresses the owning pointer itself, so an empty tree and an empty child link are
    // filled by the same assignment.
    std::unique_ptr<Node>* link = &root_;
    while (*link) {
        int order = Compare(key, GetKey(**link));
        if (order == 0) return link->get();
        link = order < 0 ? &(*link)->left_ : &(*link)->right_;
    }
    if (!make) return nullptr;
    // The place was chosen by key and is not checked again, so the made node must have an equal
    // key; make must not alter the tree, because link points into it.
    std::unique_ptr<Node> made = make(key);
    if (!made) return nullptr;
    made->left_.reset();
    made->right_.reset();
    *link = std::move(made);
    return link->get();
}

NameTree::Node* NameTree::Find(std::string_view key) const {
    Node* node = root_.get();
    while (node != nullptr) {
        int order = Compare(key, GetKey(*node));
        if (order == 0) return node;
        node = order < 0 ? node->left_.get() : node->right_.get();
    }
    return nullptr;
}

NameTree::Node* NameTree::InsertNode(std::unique_ptr<Node>& node) {
    if (!node) return nullptr;
    std::string_view key = GetKey(*node);
    // Moving the pointer leaves the node where it is, so a key viewing the node's own storage
    // stays valid. With an equal key present the lambda does not run and node keeps its owner.
    return SearchOrInsert(key, [&node](std::string_view) { return std::move(node); });
}

NodeList::Node::~Node() {
    std::unique_ptr<Node> rest = std::move(next_);
    while (rest) rest = std::move(rest->next_);
}

// The raw tail has to be cleared in the source by hand, since IsEmpty and Append judge emptiness
// by it.
NodeList::NodeList(NodeList&& other) noexcept
    : head_(std::move(other.head_)), tail_(std::exchange(other.tail_, nullptr)) {}

NodeList& NodeList::operator=(NodeList&& other) noexcept {
    if (this != &other) {
        Done();
        head_ = std::move(other.head_);
        tail_ = std::exchange(other.tail_, nullptr);
    }
    return *this;
}

NodeList::~NodeList() { Done(); }

NodeList::Node& NodeList::Append(std::unique_ptr<Node> node) {
    node->next_.reset();
    // The address is taken before ownership moves into the chain; node must not be null.
    Node* added = node.get();
    if (tail_ == nullptr) {
        head_ = std::move(node);
    } else {
        tail_->next_ = std::move(node);
    }
    tail_ = added;
    return *added;
}

void NodeList::ForEach(const Visitor& visit) const {
    Node* node = head_.get();
    while (node != nullptr) {
        Node* next = node->next_.get();
        visit(*node);
        node = next;
    }
}

void NodeList::TakeEach(const Taker& take) {
    std::unique_ptr<Node> node = std::move(head_);
    // Head and tail are both cleared before the first take, so the list is already a valid empty
    // one while take runs.
    tail_ = nullptr;
    while (node) {
        std::unique_ptr<Node> next = std::move(node->next_);
        take(std::move(node));
        node = std::move(next);
    }
}

void NodeList::Done() {
    TakeEach([](std::unique_ptr<Node>) {});
}

}  // namespace quillkit
