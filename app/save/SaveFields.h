#pragma once

// The save file's field numbers, one table per record. The writer (SaveCodec.cpp) and the reader
// (SaveDecoder.cpp) both name fields from here, so the two cannot drift apart. A number is part of
// the file format: never renumber a field or reuse a retired number.
namespace Tamble::save::field {

// A shared reference: the key of an object met before, or a new key followed by the object.
namespace ref {
constexpr int kKnownKey = 1;
constexpr int kNewKey = 2;
constexpr int kObject = 10;
}  // namespace ref

namespace vec {
constexpr int kX = 1;
constexpr int kY = 2;
}  // namespace vec

namespace date {
constexpr int kCount = 1;
constexpr int kUnit = 2;
constexpr int kKind = 3;  // read and ignored
}  // namespace date

namespace statBase {
constexpr int kFluid = 100;  // derived classes
constexpr int kFixed = 101;
constexpr int kBase = 2;
constexpr int kBonus = 3;
}  // namespace statBase

namespace fluidStat {
constexpr int kCurrent = 1;
constexpr int kCanOverflow = 2;
constexpr int kBaseMax = 3;
}  // namespace fluidStat

namespace statBonus {
constexpr int kKey = 1;
constexpr int kValue = 2;
}  // namespace statBonus

namespace item {
constexpr int kTableID = 1;
constexpr int kPosX = 2;
constexpr int kPosY = 3;
constexpr int kPosZ = 4;
constexpr int kSellingGoods = 6;
constexpr int kEnergy = 7;
constexpr int kDurability = 8;
constexpr int kChestKeyType = 9;
constexpr int kKillNum = 13;
constexpr int kUseCount = 15;
constexpr int kEverPickedUp = 16;
constexpr int kRandomDiscountFlag = 17;
constexpr int kTmpIntVal = 18;
constexpr int kUniquteId = 19;
constexpr int kTmpFloatVal0 = 20;
constexpr int kTmpFloatVal1 = 21;
constexpr int kTmpIntVal1 = 22;
}  // namespace item

// One entry of a dictionary from a key to a list of ids.
namespace idList {
constexpr int kKey = 1;
constexpr int kId = 2;
}  // namespace idList

namespace itemPool {
constexpr int kEquipPoolDic = 1;
constexpr int kEquipDropCount = 2;
constexpr int kChapterToItemSliceList = 6;
constexpr int kCardItemPool = 7;
constexpr int kSkillCardItemPool = 8;
}  // namespace itemPool

namespace avatar {
constexpr int kHero = 100;  // derived classes
constexpr int kMonster = 101;
}  // namespace avatar

namespace hero {
constexpr int kHp = 1;
constexpr int kArmour = 2;
constexpr int kAtk = 3;
constexpr int kDef = 4;
constexpr int kCrit = 5;
constexpr int kClothesData = 6;
constexpr int kWeaponData = 7;
constexpr int kCritDamage = 8;
constexpr int kCoin = 11;
constexpr int kGreenCrystal = 12;
constexpr int kBomb = 13;
constexpr int kLuck = 14;
constexpr int kActiveItem = 21;
constexpr int kPassiveItemList = 22;
constexpr int kTrinket = 23;
constexpr int kItemPoolManager = 24;
constexpr int kAdsRebornCount = 25;
constexpr int kGoldRebornCount = 26;
constexpr int kShopAdsDropCount = 27;
constexpr int kDead = 28;
constexpr int kCard = 29;
constexpr int kEmptyChargeUseActiveItemCount = 30;
constexpr int kItemMachineSuccessRateBonus = 31;
constexpr int kShowBossNameList = 32;
constexpr int kHeroId = 33;
}  // namespace hero

// Monster and pet records: the hit points and the four fixed stats under the same numbers.
namespace creature {
constexpr int kHp = 1;
constexpr int kAtk = 3;
constexpr int kDef = 4;
constexpr int kCrit = 5;
constexpr int kCritDamage = 6;
constexpr int kMaxHp = 7;  // monsters only
}  // namespace creature

namespace breakable {
constexpr int kId = 1;
constexpr int kPosX = 2;
constexpr int kPosY = 3;
constexpr int kPosZ = 4;
constexpr int kScaleX = 5;
constexpr int kScaleY = 6;
constexpr int kScaleZ = 7;
constexpr int kRandIndex = 8;
}  // namespace breakable

// A room's kind is a derived-class field numbered by the kind's kSaveSubtype (100 to 110).
namespace room {
constexpr int kFirstKind = 100;
constexpr int kLastKind = 110;
constexpr int kPos = 1;
constexpr int kRoomID = 2;
constexpr int kChapter = 3;
constexpr int kDifficulty = 4;
constexpr int kSceneID = 5;
constexpr int kPassed = 6;
constexpr int kViewable = 7;
constexpr int kPrePassed = 8;
constexpr int kItemDataList = 9;
constexpr int kEntered = 11;
constexpr int kLocked = 12;
constexpr int kBreakableDataList = 13;
constexpr int kHeroHurtCount = 14;
constexpr int kBlockGateList = 15;
constexpr int kHotWaxHurtCount = 16;
constexpr int kDifficult = 17;
constexpr int kBTrigger = 18;
}  // namespace room

namespace roomGrid {
constexpr int kWidth = 1;
constexpr int kValues = 2;
}  // namespace roomGrid

namespace chapter {
constexpr int kRoomArray = 1;
constexpr int kChapterID = 2;
constexpr int kRoomCount = 3;
constexpr int kStartRoom = 4;
constexpr int kDifficulty = 5;
}  // namespace chapter

// ---- the random stream tree

namespace random {
constexpr int kStep = 1;
constexpr int kSeed = 2;
constexpr int kEntityList = 200;  // derived classes
constexpr int kTambl = 201;
}  // namespace random

namespace entityList {
constexpr int kEntity = 2;
constexpr int kCurIndex = 3;
constexpr int kEntityPool = 210;  // derived class
}  // namespace entityList

namespace entityPool {
constexpr int kExpectIndex = 4;
}  // namespace entityPool

namespace tambl {
constexpr int kParent = 3;
constexpr int kGameRandom = 220;  // derived classes
constexpr int kChapterRandom = 221;
constexpr int kRoomRandom = 222;
constexpr int kItemEntityRandom = 223;
}  // namespace tambl

namespace gameRandom {
constexpr int kListChapter = 4;
constexpr int kShopEntityPool = 5;
constexpr int kBossRoomEntityPool = 6;
constexpr int kHideRoomEntityPool = 7;
constexpr int kHotWaxRoomEntityPool = 8;
constexpr int kAllItemPool = 9;
constexpr int kTresureEntityPool = 10;
constexpr int kChestSilverEntityPool = 11;
constexpr int kChestGoldEntityPool = 12;
constexpr int kMachineCoinEntityPool = 13;
constexpr int kMachineHeartEntityPool = 14;
constexpr int kMachineGreenCrystalEntityPool = 15;
constexpr int kMachineBombEntityPool = 16;
constexpr int kBossChallengeEntityPool = 17;
constexpr int kChallengeEntityPool = 18;
constexpr int kTrinketEntityPool = 19;
constexpr int kActiveEntityPool = 20;
constexpr int kPassiveEntityPool = 21;
constexpr int kWeaponEntityPool = 22;
constexpr int kExpectItemGroup = 23;
}  // namespace gameRandom

namespace chapterRandom {
constexpr int kChapterIndex = 4;
constexpr int kRoomRandom = 5;
constexpr int kSceneTableRandom = 6;
constexpr int kListRoom = 7;
}  // namespace chapterRandom

namespace roomRandom {
constexpr int kRoomId = 4;
constexpr int kItemUniqueId = 5;
constexpr int kMonsterEntityList = 6;
constexpr int kConsumableEntityList = 7;
constexpr int kItemEntityList = 8;
constexpr int kMonsterGroupRandom = 9;
constexpr int kBreakableEntityList = 10;
// Derived classes, by room kind.
constexpr int kNormal = 250;
constexpr int kShop = 251;
constexpr int kTreasure = 252;
constexpr int kBoss = 253;
constexpr int kStart = 254;
constexpr int kHide = 255;
constexpr int kHotWax = 256;
constexpr int kBossChallenge = 258;
constexpr int kGamble = 259;
constexpr int kChallenge = 268;
}  // namespace roomRandom

namespace hotWaxRoomRandom {
constexpr int kHotWaxRandom = 11;
}  // namespace hotWaxRoomRandom

// A list of streams whose class is its own root in the file.
namespace ownRootList {
constexpr int kEntity = 2;
constexpr int kCurIndex = 3;
}  // namespace ownRootList

namespace breakableRandom {
constexpr int kUniqute = 13;
}  // namespace breakableRandom

namespace itemEntityRandom {
constexpr int kOwnerIsRoom = 4;
constexpr int kDoWrolkNumber = 5;
constexpr int kUniqueId = 6;
constexpr int kMachine = 301;  // derived class
}  // namespace itemEntityRandom

namespace machineRandom {
constexpr int kCoin = 311;  // derived classes
constexpr int kHeart = 312;
constexpr int kGreenCrystal = 313;
constexpr int kBomb = 314;
}  // namespace machineRandom

// ---- progress between runs

namespace slice {
constexpr int kId = 1;
constexpr int kCount = 2;
constexpr int kBUnlock = 3;
}  // namespace slice

namespace charLevel {
constexpr int kId = 1;
constexpr int kLevel = 2;
}  // namespace charLevel

namespace attrNode {
constexpr int kId = 1;
constexpr int kLev = 2;
}  // namespace attrNode

namespace playStatistics {
constexpr int kGameTime = 2;
constexpr int kKillEnemyCnt = 3;
constexpr int kOpenChestCnt = 4;
constexpr int kCleanRoomCnt = 5;
constexpr int kCleanSpecialRoomCnt = 6;
}  // namespace playStatistics

namespace achievement {
constexpr int kAchievement = 1;
constexpr int kUnlockAchievementId = 2;
constexpr int kCurUnlockAchievementId = 3;
constexpr int kCurUnlockItemId = 4;
constexpr int kItemSliceDataList = 5;
constexpr int kOrgionUnlockItemSliceCount = 6;
constexpr int kOrgionUnlockAchievementCount = 7;
constexpr int kAchievementAward = 8;
constexpr int kCurGameGetPassiveNumber = 9;
constexpr int kCurGameGetHurtByTouch = 10;
constexpr int kCurGameUseActiveItemNumber = 11;
constexpr int kCurGameAttack = 12;
constexpr int kCurGameDropGoaldHeart = 13;
}  // namespace achievement

namespace game {
constexpr int kSaveTime = 1;
constexpr int kHeroData = 2;
constexpr int kCurPos = 3;
constexpr int kCurChapterIndex = 4;
constexpr int kChapterList = 5;
constexpr int kGold = 8;
constexpr int kItemSliceDataList = 9;
constexpr int kCharLevelDataList = 10;
constexpr int kPickUpFirstGreenCrystal = 11;
constexpr int kPassGameCount = 12;
constexpr int kTryCount = 13;
constexpr int kFailedCount = 14;
constexpr int kPetLevelDataList = 15;
constexpr int kCurPetID = 16;
constexpr int kPetData = 17;
constexpr int kGameRandom = 19;
constexpr int kAttrNodeDataList = 20;
constexpr int kPlayDataStatistics = 21;
constexpr int kTalentCost = 22;
constexpr int kLastDailyAwardTime = 23;
constexpr int kDailyAwardCnt = 24;
constexpr int kGameLogicVersion = 25;
constexpr int kGuiderState = 26;
constexpr int kLockBomb = 27;
constexpr int kAchievementData = 28;
constexpr int kHasFreeRebornCard = 30;
constexpr int kLastAd2GoldTime = 31;
constexpr int kTodayAd2GoldCnt = 32;
constexpr int kEverGoComment = 33;
constexpr int kExtensionData1 = 34;
constexpr int kExtensionData2 = 35;
}  // namespace game

}  // namespace Tamble::save::field
