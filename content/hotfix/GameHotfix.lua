-- The shipped hot-patch script: this build needs no corrections, so it fills no slot.
-- A correction looks like:
--   Hotfix.Patch("Tamble.Class.Operation", function(self, ...) return ... end)
print("GameHotfix: no patches in build " .. HotfixUtil.LogicVersion() .. " (" .. HotfixUtil.Platform() .. ")")
