// The declarations of the MSXML DOM component and of the COM calls that
// reach it, for the XML layer's MSXML binding (layoutcache/xml_binding/
// msxml/): the toolchain's headers on desktop Windows, our own on the phone
// (platform/wince/wince_msxml.h).
#ifndef ORVA_PLATFORM_XML_COMPONENT_H
#define ORVA_PLATFORM_XML_COMPONENT_H

#if defined(_WIN32_WCE)
#include "platform/wince/wince_platform.h"
#include "platform/wince/wince_msxml.h"
#else
#include <windows.h>
#include <objbase.h>
#include <oleauto.h>
#include <msxml2.h>
#endif

#endif
