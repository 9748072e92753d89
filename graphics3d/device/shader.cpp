/*
 * Turns assembly text into Direct3D shader handles and keeps what is needed to do so again after a
 * device reset. CreateShader() drops the old shader, assembles, creates the handle and then stores
 * its own copies of its input. Before a reset BackupResource() moves copies into the backup fields
 * and deletes the handle; afterwards RestoreResource() hands them back to CreateShader().
 * Release() clears the live and the backup fields alike, so both methods work through local
 * variables. GameBase::Shader pairs one shader of each kind with fixed programs.
 */
#include "graphics3d/device/shader.h"

#include "base/debug/debug_print.h"
#include "base/memory/allocator.h"
#include "platform/d3dx8/d3dx8.h"

#include <cstring>

namespace VaduZiriZOV4er::Base::Graphics::Graphics3D {

namespace {
using Allocator::CAllocatorManager;

// A copy of length bytes of text through the system's allocator; null for none or when memory runs out.
char* CopyText(const char* text, std::uint32_t length) {
  // Copies exactly length bytes and adds no terminator, so the length must travel with the
  // pointer.
  if (!text || length == 0) return nullptr;
  auto* copy = static_cast<char*>(CAllocatorManager::Alloc(length));
  if (copy) std::memcpy(copy, text, length);
  return copy;
}
void FreeText(char*& text) {
  if (text) CAllocatorManager::Free(text);
  text = nullptr;
}

// Tokens of a declaration up to and including the end token; 0 when the end token is not found within a
// sane bound (a declaration of this system is a handful of tokens).
std::uint32_t DeclarationCount(const DWORD* declaration) {
  constexpr std::uint32_t kMaxTokens = 4096;
  if (!declaration) return 0;
  // For kDeclaration the end token is at i = 4, so the count is 5 and CopyDeclaration() copies 20
  // bytes.
  for (std::uint32_t i = 0; i < kMaxTokens; ++i)
    if (declaration[i] == 0xFFFFFFFFu) return i + 1;
  return 0;
}
DWORD* CopyDeclaration(const DWORD* declaration, std::uint32_t count) {
  if (!declaration || count == 0) return nullptr;
  auto* copy = new DWORD[count];
  std::memcpy(copy, declaration, count * sizeof(DWORD));
  return copy;
}

// Assembles the text; null after logging the failure under the method's name.
ID3DXBuffer* Assemble(const char* text, std::uint32_t length, const char* failure) {
  ID3DXBuffer* code = nullptr;
  const HRESULT hr = D3DXAssembleShader(text, length, 0, nullptr, &code, nullptr);
  // Success without a code buffer also counts as a failure and is logged as E_FAIL. Otherwise the
  // caller owns the returned buffer and must release it.
  if (FAILED(hr) || !code) {
    if (code) code->Release();
    DebugPrintAlways(failure, D3DErrorToString(FAILED(hr) ? hr : E_FAIL).c_str());
    return nullptr;
  }
  return code;
}
}  // namespace

// ---- pixel shader ----

CD3DPixelShader::CD3DPixelShader() { CRestore3DResourceManager::Register(this); }

CD3DPixelShader::~CD3DPixelShader() {
  // Leaves the registry first, so that no later pass calls an object that is gone.
  CRestore3DResourceManager::Unregister(this);
  Release();
}

bool CD3DPixelShader::CreateShader(std::uint32_t length, const char* text) {
  Release();
  CD3DDevice* device = GetDevice();
  if (!device) return false;
  ID3DXBuffer* code =
      Assemble(text, length, "CD3DPixelShader::CreateShader() D3DXAssembleShader()に失敗[APIReturnValue:%s]");
  if (!code) return false;
  m_Handle = device->CreatePixelShader(static_cast<const DWORD*>(code->GetBufferPointer()));
  code->Release();
  m_pSource = CopyText(text, length);
  m_SourceLength = m_pSource ? length : 0;
  return m_Handle != 0;
}

void CD3DPixelShader::Release() {
  CD3DDevice* device = GetDevice();
  if (device && m_Handle != 0) {
    // A handle that is still current is unset before it is deleted, so the device does not keep a
    // deleted shader selected.
    if (device->GetPixelShader() == m_Handle) device->SetPixelShader(0);
    device->DeletePixelShader(m_Handle);
  }
  FreeText(m_pSource);
  m_Handle = 0;
  m_SourceLength = 0;
  FreeText(m_pBackupSource);
  m_BackupLength = 0;
  m_bBackedUp = false;
}

void CD3DPixelShader::BackupResource() {
  // Also protects an existing record: after one backup the handle is 0, so a second backup before
  // the restore returns here instead of overwriting it.
  if (m_Handle == 0) return;
  // Copied before Release(), which frees m_pSource; the record is filled in after it, because
  // Release() clears the backup fields too.
  char* copy = CopyText(m_pSource, m_SourceLength);
  const std::uint32_t length = copy ? m_SourceLength : 0;
  Release();
  m_pBackupSource = copy;
  m_BackupLength = length;
  m_bBackedUp = true;
}

void CD3DPixelShader::RestoreResource() {
  if (!m_bBackedUp) return;
  char* source = m_pBackupSource;
  const std::uint32_t length = m_BackupLength;
  m_pBackupSource = nullptr;  // CreateShader's Release must not free the text it is assembling
  m_BackupLength = 0;
  m_bBackedUp = false;
  CreateShader(length, source);
  FreeText(source);
}

void CD3DPixelShader::ReleaseResource() { Release(); }

// ---- vertex shader ----

CD3DVertexShader::CD3DVertexShader() { CRestore3DResourceManager::Register(this); }

CD3DVertexShader::~CD3DVertexShader() {
  CRestore3DResourceManager::Unregister(this);
  Release();
}

bool CD3DVertexShader::CreateShader(std::uint32_t length, const DWORD* declaration, const char* text) {
  Release();
  CD3DDevice* device = GetDevice();
  if (!device) return false;
  ID3DXBuffer* code =
      Assemble(text, length, "CD3DVertexShader::CreateShader() D3DXAssembleShader()に失敗[APIReturnValue:%s]");
  if (!code) return false;
  m_Handle = device->CreateVertexShader(declaration, static_cast<const DWORD*>(code->GetBufferPointer()));
  code->Release();
  m_pSource = CopyText(text, length);
  m_SourceLength = m_pSource ? length : 0;
  m_DeclarationCount = DeclarationCount(declaration);
  m_pDeclaration = CopyDeclaration(declaration, m_DeclarationCount);
  return m_Handle != 0;
}

void CD3DVertexShader::Release() {
  CD3DDevice* device = GetDevice();
  if (device && m_Handle != 0) {
    if (device->GetVertexShader() == m_Handle) device->SetVertexShader(0);
    device->DeleteVertexShader(m_Handle);
  }
  FreeText(m_pSource);
  m_SourceLength = 0;
  delete[] m_pDeclaration;
  m_pDeclaration = nullptr;
  m_DeclarationCount = 0;
  m_Handle = 0;
  FreeText(m_pBackupSource);
  m_BackupLength = 0;
  delete[] m_pBackupDeclaration;
  m_pBackupDeclaration = nullptr;
  m_BackupCount = 0;
  m_bBackedUp = false;
}

void CD3DVertexShader::BackupResource() {
  if (m_Handle == 0) return;
  char* source = CopyText(m_pSource, m_SourceLength);
  const std::uint32_t length = source ? m_SourceLength : 0;
  DWORD* declaration = CopyDeclaration(m_pDeclaration, m_DeclarationCount);
  const std::uint32_t count = m_DeclarationCount;
  Release();
  m_pBackupSource = source;
  m_BackupLength = length;
  m_pBackupDeclaration = declaration;
  m_BackupCount = count;
  m_bBackedUp = true;
}

void CD3DVertexShader::RestoreResource() {
  if (!m_bBackedUp) return;
  char* source = m_pBackupSource;
  const std::uint32_t length = m_BackupLength;
  DWORD* declaration = m_pBackupDeclaration;
  // Both pointers are detached before CreateShader(), whose Release() would otherwise free its own
  // input. The count need not be carried over, since CreateShader() finds it again from the end
  // token.
  m_pBackupSource = nullptr;
  m_pBackupDeclaration = nullptr;
  m_BackupLength = m_BackupCount = 0;
  m_bBackedUp = false;
  CreateShader(length, declaration, source);
  FreeText(source);
  delete[] declaration;
}

void CD3DVertexShader::ReleaseResource() { Release(); }

}  // namespace VaduZiriZOV4er::Base::Graphics::Graphics3D

namespace VaduZiriZOV4er::GameBase {

const DWORD Shader::kDeclaration[5] = {0x20000000u, 0x40020000u, 0x40010001u, 0x40010002u, 0xFFFFFFFFu};
const char Shader::kVertexText[] = "vs.1.0\t\t\t\t\t\nmov\toPos, v0\t\t\nmov\toT0 , v1\t\t\nmov\toT1 , v2\t\t\n\n";
// The noise sample comes from stage 1; _bx2 maps 0..1 to -1..1, so a sample of 0.5 gives no shift
// and 0.75 adds half of c0 to t0. The first cmp keeps a coordinate up to c1 and replaces a larger
// one by c1 - c3; the second replaces a negative one by c2. The phase instruction is what lets the
// last texld read at the computed r1.
const char Shader::kPixelText[] =
    "ps.1.4\t\t\t\t\t\t\t\t\t\ntexcrd\t\tr0.rgb , t0.xyz\t\t\t\t\ntexld\t\tr1 , t1\t\t\t\t\t\t\nmad\t\tr1.rgb , c0 , r1_bx2 , "
    "r0\t\nsub\t\tr0.rgb , c1 , r1\t\t\t\nsub\t\tr2.rgb , c1 , c3\t\t\t\ncmp\t\tr1.rgb , r0 , r1 , r2\t\t\ncmp\t\tr1.rgb , "
    "r1 , r1 , c2\t\t\nphase\t\t\t\t\t\t\t\t\t\ntexld\t\tr0 , r1\t\t\t\t\t\t\n\n";
// sizeof counts the closing null, which the lengths given to the assembler leave out. An edit to
// either text must change its constant in shader.h.
static_assert(sizeof(Shader::kVertexText) - 1 == Shader::kVertexTextLength);
static_assert(sizeof(Shader::kPixelText) - 1 == Shader::kPixelTextLength);

Shader::Shader() {
  m_VertexShader.CreateShader(kVertexTextLength, kDeclaration, kVertexText);
  m_PixelShader.CreateShader(kPixelTextLength, kPixelText);
}

Shader::~Shader() {
  // The member destructors call Release() again and find nothing left to free.
  m_PixelShader.Release();
  m_VertexShader.Release();
}

}  // namespace VaduZiriZOV4er::GameBase
