/*
 * Implements the shared callback handle by reference counting. Handles that were copied point to
 * one holder, so a callback assigned through one of them is seen by them all. The holder and its
 * callback go when the last handle releases them.
 */
#include "base/templates/callback.h"

#include "base/debug/debug_print.h"

namespace VaduZiriZOV4er::Base::Template {

void function_callback::inner_bind(void*) {
  DebugPrintAlways("function_callback::inner_bind() グローバルな関数に対してbindは行えない");
}

function_callback_obj::function_callback_obj() : m_pRef(new ref_object()) {}

function_callback_obj::function_callback_obj(function_callback* callback) : m_pRef(new ref_object()) {
  m_pRef->callback = callback;
}

function_callback_obj::function_callback_obj(const function_callback_obj& other) : m_pRef(other.m_pRef) {
  m_pRef->count.fetch_add(1);
}

function_callback_obj& function_callback_obj::operator=(const function_callback_obj& other) {
  // Handles already sharing a holder need no change, which also covers self-assignment.
  if (m_pRef != other.m_pRef) {
    other.m_pRef->count.fetch_add(1);
    release();
    m_pRef = other.m_pRef;
  }
  return *this;
}

function_callback_obj::~function_callback_obj() { release(); }

function_callback_obj& function_callback_obj::operator=(function_callback* callback) {
  // Assigning the pointer already held must not delete it, as the holder would keep a dangling
  // pointer.
  if (m_pRef->callback != callback) {
    delete m_pRef->callback;
    m_pRef->callback = callback;
  }
  return *this;
}

function_callback* function_callback_obj::get() const { return m_pRef->callback; }

void function_callback_obj::Invoke() const {
  if (m_pRef->callback != nullptr) m_pRef->callback->Invoke();
}

std::int32_t function_callback_obj::use_count() const { return m_pRef->count.load(); }

void function_callback_obj::release() {
  // fetch_sub returns the count before the decrement: of two handles, the first sees 2 and leaves,
  // the second sees 1 and deletes.
  if (m_pRef->count.fetch_sub(1) == 1) {
    delete m_pRef->callback;
    delete m_pRef;
  }
  m_pRef = nullptr;
}

}  // namespace VaduZiriZOV4er::Base::Template
