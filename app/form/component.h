#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace tramor::form {

// Base of every form component model. A component carries its documented
// name and tells its observers (the view) whenever one of its properties
// changes, so the view can repaint at once, also inside a blocking operation.
class Component {
  public:
    using Observer = std::function<void()>;

    explicit Component(std::string name) : name_(std::move(name)) {}
    Component(const Component&) = delete;
    Component& operator=(const Component&) = delete;
    virtual ~Component() = default;

    const std::string& name() const { return name_; }

    int subscribe(Observer observer);
    void unsubscribe(int id);

    // Changes made while an UpdateScope is open are reported once, when the
    // outermost scope closes.
    class UpdateScope {
      public:
        explicit UpdateScope(Component& component);
        UpdateScope(const UpdateScope&) = delete;
        UpdateScope& operator=(const UpdateScope&) = delete;
        ~UpdateScope();

      private:
        Component& component_;
    };

  protected:
    void changed();

    template <typename T>
    void assign(T& field, const T& value) {
        if (field == value) {
            return;
        }
        field = value;
        changed();
    }

  private:
    std::string name_;
    std::vector<std::pair<int, Observer>> observers_;
    int nextObserverId_ = 1;
    int updateDepth_ = 0;
    bool pendingChange_ = false;
};

}  // namespace tramor::form
