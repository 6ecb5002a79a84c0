#pragma once
// The instruction types that reach navigation from the route description: 32-bit string ids of
// the directions and markers (CRDGuidanceDirection::GetDirectionLegacy), on which the phrasers
// branch.
#include <Platform/Types.h>

enum EStringEngineIds : uint32 {
    eSE_UTurnLeft = 0x93E4B982u,
    eSE_LeftLeft = 0xCEF5349Fu,
    eSE_SharpLeft = 0x3680C9DEu,
    eSE_Left = 0xEBAEE91Au,
    eSE_LeftRight = 0x1007C084u,
    eSE_HalfLeft = 0xBD10390Au,
    eSE_BearLeft = 0x59D07587u,
    eSE_Straight = 0x3DC6328Du,
    eSE_BearRight = 0xE0949C9Cu,
    eSE_HalfRight = 0xE54D4979u,
    eSE_Right = 0x8A849B69u,
    eSE_RightLeft = 0xE31EB0CCu,
    eSE_SharpRight = 0x99EED325u,
    eSE_RightRight = 0x810DC9F7u,
    eSE_UTurn = 0xE908D801u,
    eSE_RoundaboutExitNumber = 0x9E8E5292u,
    eSE_RoundaboutLeaveLeft = 0x0AF7E9F7u,
    eSE_RoundaboutLeaveRight = 0x545BB62Cu,
    eSE_ExitLeft = 0x54B195D8u,
    eSE_Exit = 0x41D7866Bu,
    eSE_Ferry = 0x36430A87u,
    eSE_CarTrain = 0x65C49B75u,
    eSE_Departure = 0xC6D9E12Eu,
    eSE_Waypoint = 0x066A21B6u,
    eSE_NoInstruction = 0xEBAFF84Bu,
};
