// The fixed COM identifiers of the control library: its type library, its application, its ten
// classes and their fourteen interfaces (ten dispatch interfaces, four event interfaces). The
// classes' class infos, the server's factory, the registration and regsweep's key list all take
// them from here, so that a registration and its clean-up can never disagree. Each is a string
// literal in registry form (upper-case hexadecimal in braces), as Q_CLASSINFO, QAXFACTORY_BEGIN and
// the registry want it. A value never changes once released: hosts and registries keep it.
#pragma once

#define HOSTLINK_TYPELIB_ID "{57AF26F3-AB99-4435-AA65-DEC7E880D85B}"
#define HOSTLINK_APP_ID "{1DBF029E-068F-49C4-ACE8-AE04821B2565}"

#define HOSTLINK_CLSID_AxZynViewActiveX "{2A5C0EB9-53B5-495C-9CAB-D3E9797246FD}"
#define HOSTLINK_IID_IAxZynViewActiveX "{1198157A-0B70-4D8D-B9D0-09BAF4244C6E}"
#define HOSTLINK_IID_IAxZynViewActiveXEvents "{2D6D1ECA-57C4-47BD-B386-B1AF5AF2C00A}"

#define HOSTLINK_CLSID_AxCameraData "{97464201-E718-4062-95D1-5CA75611BBED}"
#define HOSTLINK_IID_IAxCameraData "{DDEE4A67-4977-4114-9890-D4BA93157E06}"

#define HOSTLINK_CLSID_AxExportData "{93A39354-81DB-43E3-B3F2-F231ABD273FC}"
#define HOSTLINK_IID_IAxExportData "{1C36A2AA-08BE-4946-9850-97F3C240BCC9}"

#define HOSTLINK_CLSID_AxExportCommentData "{41EEDD83-96CA-44CF-86C0-B6C51F616623}"
#define HOSTLINK_IID_IAxExportCommentData "{F0BA52D1-4E3C-4B61-B715-415A2CA11AAA}"

#define HOSTLINK_CLSID_AxCamera "{57859525-C281-4AC3-A62D-1E20D1F23707}"
#define HOSTLINK_IID_IAxCamera "{086F9361-59FD-4299-9B8F-7F8D89BC932C}"

#define HOSTLINK_CLSID_AxEditor "{86DF66BA-2A83-4115-8C06-89166C2F63D0}"
#define HOSTLINK_IID_IAxEditor "{7A5EFAA1-F874-4E70-B869-99D8C385F6AD}"
#define HOSTLINK_IID_IAxEditorEvents "{2B61564A-5B45-4FCD-ABC5-6E8234008536}"

#define HOSTLINK_CLSID_AxProcessManager "{44F918C1-6F62-46E7-8993-8E4CA7EA2A9A}"
#define HOSTLINK_IID_IAxProcessManager "{5E6AB5DD-5F88-438D-BD9C-E9AC07D781FA}"
#define HOSTLINK_IID_IAxProcessManagerEvents "{B5314851-61A7-415A-B22A-9EF614F80A03}"

#define HOSTLINK_CLSID_AxSceneManager "{B2F7E22E-CC32-4D07-AC22-9C0D693B1755}"
#define HOSTLINK_IID_IAxSceneManager "{4892AC44-1A95-4634-91EB-4FE402B3B04E}"

#define HOSTLINK_CLSID_AxSelectManager "{EEC5F579-CF64-491B-B831-057088CFBC8A}"
#define HOSTLINK_IID_IAxSelectManager "{E6CBA12A-8321-4B01-8EAB-B1CD114827E4}"
#define HOSTLINK_IID_IAxSelectManagerEvents "{0CC7E964-3067-468F-B813-C11A4E93DB0B}"

#define HOSTLINK_CLSID_AxViewPort "{C50A6A41-3C61-4364-9F74-73549B86221E}"
#define HOSTLINK_IID_IAxViewPort "{E8B4CA3C-876F-4A04-9E04-ED2CE51AD52F}"

namespace hostlink::comids {

struct ComClass {
    const char* name; // COM name, "AxEditor"
    const char* clsid;
    bool creatable; // only creatable classes are registered
};

struct ComInterface {
    const char* name; // "IAxEditor", "IAxEditorEvents"
    const char* iid;
};

// The ten classes in the server's class-list order.
inline constexpr ComClass kClasses[] = {
    {"AxZynViewActiveX", HOSTLINK_CLSID_AxZynViewActiveX, true},
    {"AxCameraData", HOSTLINK_CLSID_AxCameraData, true},
    {"AxExportData", HOSTLINK_CLSID_AxExportData, false},
    {"AxExportCommentData", HOSTLINK_CLSID_AxExportCommentData, false},
    {"AxCamera", HOSTLINK_CLSID_AxCamera, false},
    {"AxEditor", HOSTLINK_CLSID_AxEditor, false},
    {"AxProcessManager", HOSTLINK_CLSID_AxProcessManager, false},
    {"AxSceneManager", HOSTLINK_CLSID_AxSceneManager, false},
    {"AxSelectManager", HOSTLINK_CLSID_AxSelectManager, false},
    {"AxViewPort", HOSTLINK_CLSID_AxViewPort, false},
};

// The fourteen interfaces, in name order.
inline constexpr ComInterface kInterfaces[] = {
    {"IAxCamera", HOSTLINK_IID_IAxCamera},
    {"IAxCameraData", HOSTLINK_IID_IAxCameraData},
    {"IAxEditor", HOSTLINK_IID_IAxEditor},
    {"IAxEditorEvents", HOSTLINK_IID_IAxEditorEvents},
    {"IAxExportCommentData", HOSTLINK_IID_IAxExportCommentData},
    {"IAxExportData", HOSTLINK_IID_IAxExportData},
    {"IAxProcessManager", HOSTLINK_IID_IAxProcessManager},
    {"IAxProcessManagerEvents", HOSTLINK_IID_IAxProcessManagerEvents},
    {"IAxSceneManager", HOSTLINK_IID_IAxSceneManager},
    {"IAxSelectManager", HOSTLINK_IID_IAxSelectManager},
    {"IAxSelectManagerEvents", HOSTLINK_IID_IAxSelectManagerEvents},
    {"IAxViewPort", HOSTLINK_IID_IAxViewPort},
    {"IAxZynViewActiveX", HOSTLINK_IID_IAxZynViewActiveX},
    {"IAxZynViewActiveXEvents", HOSTLINK_IID_IAxZynViewActiveXEvents},
};

} // namespace hostlink::comids
