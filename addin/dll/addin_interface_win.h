// The add-in interface as Office hosts call it: IDispatch's seven slots, then
// the five connection methods, in this order. Our own declaration, shared by
// the add-in object and whatever hosts it (a test, the stand-in host).
#pragma once

#include <windows.h>
#include <oaidl.h>

namespace tavrin::addin_com {

// The add-in's class: {08BD88E7-0F2C-4955-98F4-9C856A8D0541}.
constexpr CLSID kClsidAddin = {0x08BD88E7, 0x0F2C, 0x4955, {0x98, 0xF4, 0x9C, 0x85, 0x6A, 0x8D, 0x05, 0x41}};
// The add-in interface: {B65AD801-ABAF-11D0-BB8B-00A0C90F2744}.
constexpr IID kIidAddinInterface = {0xB65AD801, 0xABAF, 0x11D0, {0xBB, 0x8B, 0x00, 0xA0, 0xC9, 0x0F, 0x27, 0x44}};

// The connect mode that says the host is still starting (OnStartupComplete follows).
constexpr int kConnectAtStartup = 1;

struct AddinInterface : public IDispatch {
    virtual HRESULT STDMETHODCALLTYPE OnConnection(IDispatch* application, int connectMode,
                                                   IDispatch* addinInstance, SAFEARRAY** custom) = 0;
    virtual HRESULT STDMETHODCALLTYPE OnDisconnection(int removeMode, SAFEARRAY** custom) = 0;
    virtual HRESULT STDMETHODCALLTYPE OnAddInsUpdate(SAFEARRAY** custom) = 0;
    virtual HRESULT STDMETHODCALLTYPE OnStartupComplete(SAFEARRAY** custom) = 0;
    virtual HRESULT STDMETHODCALLTYPE OnBeginShutdown(SAFEARRAY** custom) = 0;
};

}  // namespace tavrin::addin_com
