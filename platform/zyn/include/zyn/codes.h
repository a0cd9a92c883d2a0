// Numeric codes of the kernel. The values are stored in files and compared by callers,
// so they never change.
#pragma once

// Kind of a space item (`MbSpaceItem::IsA`) and the family values (`Family`).
enum MbeSpaceType {
    st_Undefined = 0,

    st_Curve3D = 201, // family of space curves
    st_Line3D = 202,
    st_Arc3D = 203,
    st_Contour3D = 210,

    st_Surface = 301, // family of surfaces
    st_Plane = 302,

    st_Legend = 401, // family of annotations (dimensions)
    st_LinearDimension = 409,
    st_RadialDimension = 411,
    st_AngularDimension = 412,

    st_Item = 501, // family of model items
    st_Solid = 505,
    st_Instance = 506,
    st_Assembly = 507,
    st_Mesh = 508,
    st_SpaceInstance = 509,

    st_Comment3D = 601, // the viewer's 3D comment item
};

// Kind of a topology item.
enum MbeTopologyType {
    tt_Undefined = 0,
    tt_Vertex = 101,
    tt_Edge = 201,
    tt_CurveEdge = 202,
    tt_Face = 401,
};

// Attribute types and families. 601 and 602 are left free for the application.
enum MbeAttributeType {
    at_Undefined = 0,

    at_CommonAttribute = 100, // family of simple attributes
    at_Color = 103,           // 32-bit RGB, red in the lowest byte
    at_Width = 104,
    at_Visual = 106, // ambient, diffuse, specular, shininess, opacity, emission
    at_Visible = 108,
    at_Density = 111,

    at_UserAttribute = 200, // family of named attributes
    at_DoubleAttribute = 204,
    at_StringAttribute = 205,

    at_ProductAttribute = 500, // family of product information
    at_ProductInfo = 501,
    at_ProductInfo2 = 502,
    at_ProductInfo3 = 503,
    at_ProductInfo4 = 504,

    // Kinds the viewer adds for its own attributes.
    at_SectionPlaneFamily = 601,
    at_SectionPlane = 603,
};

// Exchange formats, as given with a memory buffer.
enum MbeModelExchangeFormat {
    mxf_None = 0,
    mxf_ACIS = 1,
    mxf_IGES = 2,
    mxf_JT = 3,
    mxf_Parasolid = 4,
    mxf_STEP = 5,
    mxf_STL = 6,
    mxf_VRML = 7,
    mxf_Native = 10,
};

// Result of an import or export. 0, 3 and 4 are import successes.
enum MbeConvResType {
    cnv_Success = 0,
    cnv_Error = 1,
    cnv_FileOpenError = 2,
    cnv_NotAllConverted = 3, // some entities were skipped
    cnv_OpenShellsLeft = 4,  // autostitch left open shells
    cnv_UnknownExtension = 5,
    cnv_UnsupportedFormat = 6,
    cnv_Cancelled = 7,
    cnv_NothingImported = 8,
    cnv_NewerVersion = 9,   // native stream newer than this kernel reads
    cnv_StreamNotGood = 10, // bad magic, truncated stream or bad checksum
};

// Stages announced to a progress indicator by the exchange functions.
enum MbeProgBarId_Converters {
    pbarId_ReadFile = 0,
    pbarId_TransferRoots = 1,
    pbarId_BuildItems = 2,
    pbarId_NamesAndColours = 3,
    pbarId_Stitch = 4,
    pbarId_WriteEntities = 5,
    pbarId_WriteFile = 6,
    pbarId_ReadNativeItems = 7,
    pbarId_WriteNativeItems = 8,
    pbarId_None = 19,
};

// How much the kernel may work on items from several threads at once.
enum MbeMultithreadedMode {
    mtm_Off = 0,
    mtm_Items = 1,       // distinct items, and one item at several sags, concurrently
    mtm_SmartSafety = 2, // also parallel meshing inside one item
    mtm_Max = 3,
};

// Tessellation step kinds (`MbStepData`).
enum MbeStepType {
    ist_Undefined = 0,
    ist_SpaceStep = 1, // chordal deviation (sag)
};

// Mesh made from the viewer's 3D comment.
constexpr int mesh_FromComment = 200;
