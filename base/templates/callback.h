// Callbacks: the type of thread bodies, interval-timer entries and the start-up object's initialise and
// finalise lists, and the shared handle that owns one.
#pragma once

#include <atomic>
#include <cstdint>

namespace VaduZiriZOV4er::Base::Template {

class function_callback {
 public:
  virtual void Invoke() = 0;
  virtual ~function_callback() = default;
  // Rebinds the callback to another object. A plain function cannot be rebound: the base logs that.
  virtual void inner_bind(void* object);
};

class function_callback_v : public function_callback {};

// Calls a member function without arguments on an object.
template <class T>
class function_callback_vm0 : public function_callback_v {
 public:
  using Method = void (T::*)();
  function_callback_vm0(T* object, Method method) : m_pObject(object), m_Method(method) {}
  void Invoke() override {
    if (m_pObject != nullptr && m_Method != nullptr) (m_pObject->*m_Method)();
  }
  void inner_bind(void* object) override { m_pObject = static_cast<T*>(object); }

 private:
  T* m_pObject;
  Method m_Method;
};

// Calls a plain function without arguments.
class function_callback_f0 : public function_callback_v {
 public:
  using Function = void (*)();
  explicit function_callback_f0(Function f) : m_Function(f) {}
  void Invoke() override {
    if (m_Function != nullptr) m_Function();
  }

 private:
  Function m_Function;
};

template <class T>
function_callback_vm0<T>* bind_callback(T* object, void (T::*method)()) {
  return new function_callback_vm0<T>(object, method);
}

// A shared handle on a callback. Copies share one reference-counted holder; the last handle deletes the
// holder and the callback it owns. Assigning a callback deletes the one held before.
class function_callback_obj {
 public:
  function_callback_obj();
  explicit function_callback_obj(function_callback* callback);
  function_callback_obj(const function_callback_obj& other);
  function_callback_obj& operator=(const function_callback_obj& other);
  ~function_callback_obj();

  // Takes ownership of callback (may be null).
  function_callback_obj& operator=(function_callback* callback);
  function_callback* get() const;
  bool empty() const { return get() == nullptr; }
  void Invoke() const;
  std::int32_t use_count() const;

 private:
  struct ref_object {
    function_callback* callback = nullptr;
    std::atomic<std::int32_t> count{1};
  };
  void release();
  ref_object* m_pRef;
};

}  // namespace VaduZiriZOV4er::Base::Template
