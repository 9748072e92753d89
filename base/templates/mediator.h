// The back-pointer base through which a part reaches its owner (the application, a scene, a manager).
#pragma once

namespace VaduZiriZOV4er::Base::Template {

template <class T>
class mediator {
 public:
  explicit mediator(T* owner = nullptr) : m_pMediator(owner) {}
  T* GetMediator() const { return m_pMediator; }
  void SetMediator(T* owner) { m_pMediator = owner; }

 protected:
  T* m_pMediator;
};

}  // namespace VaduZiriZOV4er::Base::Template
