#include "demo/seed_script.hpp"

namespace marovent::demo::seed_sections {

const std::string_view kCategoriesAndUsers = R"SQL(-- ---------------------------------------------------------------------------
-- Categories (Keyboards and Monitors sit under Electronics)
-- ---------------------------------------------------------------------------

INSERT OR IGNORE INTO categories (id, name, parent_id, slug, sort_order, description, created_at) VALUES
    (1, 'Electronics', NULL, 'electronics', 1, 'Computers, phones, and peripherals.', datetime('now','-400 days')),
    (2, 'Accessories', NULL, 'accessories', 2, 'Cables, cases, hubs, and add-ons.', datetime('now','-400 days')),
    (3, 'Office', NULL, 'office', 3, 'Furniture, lighting, and desk essentials.', datetime('now','-400 days')),
    (4, 'Furniture', NULL, 'furniture', 4, 'Chairs, desks, shelves, and storage.', datetime('now','-380 days')),
    (5, 'Keyboards', 1, 'keyboards', 1, 'Mechanical and membrane keyboards.', datetime('now','-300 days')),
    (6, 'Monitors', 1, 'monitors', 2, 'External displays and monitor arms.', datetime('now','-300 days'));

-- ---------------------------------------------------------------------------
-- Users (user 6 has no preferences, user 11 no phone)
-- ---------------------------------------------------------------------------

INSERT OR IGNORE INTO users (id, name, email, role, phone, birth_date, bio, preferences, balance, is_active, last_login_at, created_at, updated_at) VALUES
    (1, 'Avery Lindqvist', 'avery.lindqvist@example.com', 'admin', '+1-415-555-0142', '1986-03-14',
     'Runs the store''s back office. Buys docking stations in bulk for the team.',
     '{"theme":"dark","notifications":{"email":true,"push":true},"locale":"en-US","timezone":"America/Los_Angeles"}',
     1240.75, 1, datetime('now','-35 minutes'), datetime('now','-540 days'), datetime('now','-35 minutes')),
    (2, 'Jordan Okafor', 'jordan.okafor@example.com', 'moderator', '+1-512-555-0198', '1990-07-02',
     'Moderates product reviews. Prefers compact keyboards and quiet switches.',
     '{"theme":"system","notifications":{"email":true,"push":false},"locale":"en-GB","timezone":"America/Chicago"}',
     48.20, 1, datetime('now','-6 hours'), datetime('now','-510 days'), datetime('now','-6 hours')),
    (3, 'Mina Castellanos', 'mina.castellanos@example.com', 'customer', '+1-206-555-0117', '1988-11-23',
     'Freelance illustrator who upgrades her monitor setup every spring.',
     '{"theme":"light","notifications":{"email":true,"push":true},"locale":"en-US","timezone":"America/Los_Angeles"}',
     315.50, 1, datetime('now','-2 days'), datetime('now','-480 days'), datetime('now','-2 days')),
    (4, 'Hyun-woo Park', 'hyunwoo.park@example.com', 'customer', '+1-212-555-0163', '1995-01-30',
     'Student in New York. Waits for sales before buying anything.',
     '{"theme":"dark","notifications":{"email":false,"push":true},"locale":"ko-KR","timezone":"America/New_York"}',
     0.00, 1, datetime('now','-4 days'), datetime('now','-450 days'), datetime('now','-4 days')),
    (5, 'Tessa Whitfield', 'tessa.whitfield@example.com', 'customer', '+1-303-555-0181', '1984-09-09',
     'Runs a small repair shop. Orders cables and hubs for her warehouse.',
     '{"theme":"dark","notifications":{"email":true,"push":false},"locale":"en-US","timezone":"America/Denver"}',
     892.10, 1, datetime('now','-12 hours'), datetime('now','-420 days'), datetime('now','-12 hours')),
    (6, 'Samuel Achterberg', 'samuel.achterberg@example.com', 'customer', '+1-617-555-0126', '1992-05-17',
     'Occasional buyer. Never changed a single preference.',
     NULL,
     67.99, 1, datetime('now','-1 days'), datetime('now','-390 days'), datetime('now','-1 days')),
    (7, 'Yuki Tanabe', 'yuki.tanabe@example.com', 'customer', '+1-650-555-0139', '1997-12-05',
     'Photographer with a love of webcams and light bars. Account paused.',
     '{"theme":"system","notifications":{"email":true,"push":true},"locale":"ja-JP","timezone":"America/Los_Angeles"}',
     150.00, 0, datetime('now','-28 days'), datetime('now','-360 days'), datetime('now','-28 days')),
    (8, 'Lena Hofmann', 'lena.hofmann@example.com', 'customer', '+49-30-555-0172', '1989-04-21',
     'Office manager in Berlin who furnishes whole rooms at once.',
     '{"theme":"light","notifications":{"email":true,"push":false},"locale":"de-DE","timezone":"Europe/Berlin"}',
     540.30, 1, datetime('now','-5 days'), datetime('now','-330 days'), datetime('now','-5 days')),
    (9, 'Diego Marquez', 'diego.marquez@example.com', 'customer', '+1-305-555-0154', '1993-08-11',
     'Buys one accessory at a time and reads every review first.',
     '{"theme":"dark","notifications":{"email":false,"push":false},"locale":"es-MX","timezone":"America/New_York"}',
     28.50, 1, datetime('now','-3 hours'), datetime('now','-300 days'), datetime('now','-3 hours')),
    (10, 'Priya Raghunathan', 'priya.raghunathan@example.com', 'customer', '+1-650-555-0108', '1987-02-26',
     'Engineering lead who equips new hires. Big orders, few returns.',
     '{"theme":"dark","notifications":{"email":true,"push":true},"locale":"en-IN","timezone":"America/Los_Angeles"}',
     2100.00, 1, datetime('now','-50 minutes'), datetime('now','-270 days'), datetime('now','-50 minutes')),
    (11, 'Casey Moreau', 'casey.moreau@example.com', 'guest', NULL, '1999-06-13',
     'Checked out as a guest once and never set a phone number.',
     '{"theme":"system","notifications":{"email":false,"push":false},"locale":"en-US","timezone":"America/New_York"}',
     0.00, 1, datetime('now','-7 days'), datetime('now','-240 days'), datetime('now','-7 days')),
    (12, 'Elin Sjoberg', 'elin.sjoberg@example.com', 'customer', '+46-8-555-0191', '1991-10-04',
     'Designer in Stockholm. Chooses desk mats by colour.',
     '{"theme":"light","notifications":{"email":true,"push":false},"locale":"sv-SE","timezone":"Europe/Stockholm"}',
     175.80, 1, datetime('now','-10 hours'), datetime('now','-210 days'), datetime('now','-10 hours')),
    (13, 'Marcus Bell', 'marcus.bell@example.com', 'customer', '+1-312-555-0145', '1985-12-19',
     'Streams in the evenings. Microphones and speakers are his weakness.',
     '{"theme":"dark","notifications":{"email":true,"push":true},"locale":"en-US","timezone":"America/Los_Angeles"}',
     430.25, 1, datetime('now','-18 hours'), datetime('now','-180 days'), datetime('now','-18 hours')),
    (14, 'Noor Haddad', 'noor.haddad@example.com', 'admin', '+1-206-555-0177', '1990-03-08',
     'Handles inventory and refunds. Exports reports every Monday.',
     '{"theme":"dark","notifications":{"email":true,"push":true},"locale":"en-US","timezone":"America/Los_Angeles"}',
     3500.00, 1, datetime('now','-15 minutes'), datetime('now','-150 days'), datetime('now','-15 minutes')),
    (15, 'Felix Gruber', 'felix.gruber@example.com', 'customer', '+43-1-555-0133', '1994-07-27',
     'Builds standing desks for friends. Orders frames in pairs.',
     '{"theme":"system","notifications":{"email":false,"push":true},"locale":"de-AT","timezone":"Europe/Vienna"}',
     95.00, 1, datetime('now','-2 days'), datetime('now','-120 days'), datetime('now','-2 days')),
    (16, 'Adaeze Nwosu', 'adaeze.nwosu@example.com', 'customer', '+234-1-555-0166', '1996-01-15',
     'Runs a co-working space in Lagos and buys chairs by the dozen.',
     '{"theme":"dark","notifications":{"email":true,"push":false},"locale":"en-NG","timezone":"Africa/Lagos"}',
     1280.00, 1, datetime('now','-9 hours'), datetime('now','-90 days'), datetime('now','-9 hours')),
    (17, 'Owen Fairbanks', 'owen.fairbanks@example.com', 'customer', '+1-720-555-0112', '1998-09-30',
     'New customer. Bought a keycap set and is still deciding.',
     '{"theme":"dark","notifications":{"email":false,"push":false},"locale":"en-US","timezone":"America/Denver"}',
     12.49, 1, datetime('now','-5 days'), datetime('now','-60 days'), datetime('now','-5 days')),
    (18, 'Giulia Romano', 'giulia.romano@example.com', 'customer', '+39-02-555-0185', '1986-05-22',
     'Architect in Milan who cares about cable management.',
     '{"theme":"light","notifications":{"email":true,"push":true},"locale":"it-IT","timezone":"Europe/Rome"}',
     725.60, 1, datetime('now','-1 days'), datetime('now','-30 days'), datetime('now','-1 days')),
    (19, 'Dmitri Volkov', 'dmitri.volkov@example.com', 'customer', '+7-495-555-0129', '1992-11-02',
     'Signed up, filled a cart and left. Account inactive.',
     '{"theme":"system","notifications":{"email":true,"push":false},"locale":"ru-RU","timezone":"Europe/Moscow"}',
     199.00, 0, datetime('now','-45 days'), datetime('now','-15 days'), datetime('now','-45 days')),
    (20, 'Harper Quinn', 'harper.quinn@example.com', 'moderator', '+1-510-555-0150', '1995-04-18',
     'Joined last week to help moderate the community forum.',
     '{"theme":"light","notifications":{"email":true,"push":false},"locale":"en-US","timezone":"America/Los_Angeles"}',
     88.00, 1, datetime('now','-6 hours'), datetime('now','-7 days'), datetime('now','-6 hours'));

)SQL";

}  // namespace marovent::demo::seed_sections
