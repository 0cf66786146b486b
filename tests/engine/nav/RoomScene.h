#pragma once

// A 12 x 12 room floor (top at y = 0) with a wall across the middle that leaves a gap only at z > 3.
inline const char* kRoomScene = R"({
  "name": "Room01",
  "roots": [
    {"name": "Floor", "layer": "Floor",
     "transform": {"position": [0, -0.5, 0]},
     "components": [{"type": "BoxCollider", "size": [12, 1, 12]}]},
    {"name": "Walls", "children": [
      {"name": "wall_mid", "layer": "Obstacle",
       "transform": {"position": [0, 1, -1.5]},
       "components": [{"type": "BoxCollider", "size": [0.6, 2, 9]}]},
      {"name": "pillar", "layer": "Obstacle",
       "transform": {"position": [-4, 1, 4]},
       "components": [{"type": "SphereCollider", "radius": 0.5}]},
      {"name": "trigger_zone", "layer": "Obstacle",
       "transform": {"position": [3, 1, 3]},
       "components": [{"type": "BoxCollider", "isTrigger": true, "size": [2, 2, 2]}]},
      {"name": "hidden_block", "active": false,
       "transform": {"position": [3, 1, -3]},
       "components": [{"type": "BoxCollider", "size": [2, 2, 2]}]},
      {"name": "crate", "layer": "Obstacle",
       "transform": {"position": [4, 0.5, -4]},
       "components": [{"type": "BoxCollider", "size": [1, 1, 1]}, {"type": "Rigidbody"}]}
    ]}
  ]
})";
