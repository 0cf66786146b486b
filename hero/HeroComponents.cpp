// Skill behaviours and controllers register themselves from initialisers and are named only by
// templates; each file's anchor is named here so a static link keeps them all.
extern const int tamble_hero_skill_magic_ball;
extern const int tamble_hero_skill_repeat;
extern const int tamble_hero_skill_range_ctr;
extern const int tamble_hero_skill_delay_kinds;
extern const int tamble_hero_skill_hock;
extern const int tamble_hero_skill_raycast;
extern const int tamble_hero_skill_range;
extern const int tamble_hero_skill_projectiles;
extern const int tamble_hero_skill_dash;
extern const int tamble_hero_caster_movement;
extern const int tamble_hero_skill_ballistic;
extern const int tamble_hero_hero_controller_fa_zhang;
extern const int tamble_hero_hero_controller_jian;
extern const int tamble_hero_hero_controller_da_jian;
extern const int tamble_hero_components;
const int tamble_hero_components =
    tamble_hero_skill_magic_ball + tamble_hero_skill_repeat + tamble_hero_skill_range_ctr +
    tamble_hero_skill_delay_kinds + tamble_hero_skill_hock + tamble_hero_skill_raycast +
    tamble_hero_skill_range + tamble_hero_skill_projectiles + tamble_hero_skill_dash +
    tamble_hero_caster_movement + tamble_hero_skill_ballistic + tamble_hero_hero_controller_fa_zhang +
    tamble_hero_hero_controller_jian + tamble_hero_hero_controller_da_jian;
