#include "demo/seed_script.hpp"

namespace marovent::demo::seed_sections {

const std::string_view kGeneratedRows = R"SQL(-- ---------------------------------------------------------------------------
-- Orders (50, spread over the last two months; users 19 and 20 have none)
-- ---------------------------------------------------------------------------

WITH RECURSIVE order_seq(n) AS (
    SELECT 1
    UNION ALL
    SELECT n + 1 FROM order_seq WHERE n < 50
)
INSERT OR IGNORE INTO orders (id, user_id, shipping_address_id, total, status, notes, created_at, updated_at, shipped_at)
SELECT
    n,
    CASE
        WHEN n <= 35 THEN ((n - 1) % 18) + 1
        WHEN n <= 45 THEN ((n - 1) % 12) + 1
        ELSE ((n - 1) % 8) + 1
    END,
    NULL,
    0,
    CASE n % 12
        WHEN 0 THEN 'pending'
        WHEN 1 THEN 'processing'
        WHEN 2 THEN 'shipped'
        WHEN 3 THEN 'delivered'
        WHEN 4 THEN 'completed'
        WHEN 5 THEN 'cancelled'
        WHEN 6 THEN 'refunded'
        WHEN 7 THEN 'shipped'
        WHEN 8 THEN 'processing'
        WHEN 9 THEN 'completed'
        WHEN 10 THEN 'pending'
        ELSE 'delivered'
    END,
    CASE n % 8
        WHEN 0 THEN 'Please leave the package at the front desk.'
        WHEN 1 THEN 'Gift wrap, please.'
        WHEN 2 THEN 'Customer requested eco-friendly packaging.'
        WHEN 3 THEN 'Ship after the 15th — office move in progress.'
        WHEN 4 THEN NULL
        WHEN 5 THEN 'Call before delivery.'
        WHEN 6 THEN 'Authority to leave if not home.'
        ELSE NULL
    END,
    datetime('now', printf('-%d days', 60 - (n % 58))),
    datetime('now', printf('-%d days', 58 - (n % 56))),
    CASE WHEN n % 12 IN (2, 3, 4, 7, 11)
        THEN datetime('now', printf('-%d days', 55 - (n % 53)))
        ELSE NULL
    END
FROM order_seq;

-- Every order ships to its user's primary address.
UPDATE orders SET shipping_address_id = (
    SELECT a.id FROM addresses a
    WHERE a.user_id = orders.user_id
    ORDER BY a.is_primary DESC, a.id
    LIMIT 1
);

-- ---------------------------------------------------------------------------
-- Order lines (105; orders 1 to 5 get three lines, the others two)
-- ---------------------------------------------------------------------------

WITH RECURSIVE line_seq(n) AS (
    SELECT 1
    UNION ALL
    SELECT n + 1 FROM line_seq WHERE n < 105
)
INSERT OR IGNORE INTO order_items (order_id, product_id, quantity, unit_price)
SELECT
    ((n - 1) % 50) + 1,
    ((n - 1) % 24) + 1,
    CASE WHEN n % 5 = 0 THEN 3 WHEN n % 5 = 1 THEN 2 ELSE 1 END,
    (SELECT p.price FROM products p WHERE p.id = ((n - 1) % 24) + 1)
FROM line_seq;

-- Order totals follow from their lines.
UPDATE orders SET total = COALESCE((
    SELECT ROUND(SUM(oi.quantity * oi.unit_price), 2)
    FROM order_items oi
    WHERE oi.order_id = orders.id
), 0);

-- ---------------------------------------------------------------------------
-- Page views (100, one every 13 minutes)
-- ---------------------------------------------------------------------------

WITH RECURSIVE pv_seq(n) AS (
    SELECT 1
    UNION ALL
    SELECT n + 1 FROM pv_seq WHERE n < 100
)
INSERT INTO page_views (url, session_id, user_agent, viewed_at)
SELECT
    CASE n % 10
        WHEN 0 THEN '/products'
        WHEN 1 THEN '/products/' || ((n % 24) + 1)
        WHEN 2 THEN '/cart'
        WHEN 3 THEN '/checkout'
        WHEN 4 THEN '/orders'
        WHEN 5 THEN '/settings'
        WHEN 6 THEN '/categories/electronics'
        WHEN 7 THEN '/categories/office'
        WHEN 8 THEN '/search?q=keyboard'
        ELSE '/'
    END,
    'sess-' || printf('%03d', (n % 30) + 1),
    CASE n % 6
        WHEN 0 THEN 'Mozilla/5.0 (Macintosh; Intel Mac OS X 10_15_7) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/128.0.0.0 Safari/537.36'
        WHEN 1 THEN 'Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/128.0.0.0 Safari/537.36'
        WHEN 2 THEN 'Mozilla/5.0 (iPhone; CPU iPhone OS 17_6 like Mac OS X) AppleWebKit/605.1.15 (KHTML, like Gecko) Version/17.5 Mobile/15E148 Safari/604.1'
        WHEN 3 THEN 'Mozilla/5.0 (X11; Linux x86_64) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/127.0.0.0 Safari/537.36'
        WHEN 4 THEN 'Mozilla/5.0 (Macintosh; Intel Mac OS X 10.15; rv:128.0) Gecko/20100101 Firefox/128.0'
        ELSE 'Mozilla/5.0 (iPad; CPU OS 17_6 like Mac OS X) AppleWebKit/605.1.15 (KHTML, like Gecko) Version/17.5 Mobile/15E148 Safari/604.1'
    END,
    datetime('now', printf('-%d minutes', n * 13))
FROM pv_seq
WHERE NOT EXISTS (SELECT 1 FROM page_views);

-- ---------------------------------------------------------------------------
-- Audit log (500 rows, one every 7 minutes: the table for paging and filters)
-- ---------------------------------------------------------------------------

WITH RECURSIVE audit_seq(n) AS (
    SELECT 1
    UNION ALL
    SELECT n + 1 FROM audit_seq WHERE n < 500
)
INSERT INTO audit_log (user_id, action, entity_type, entity_id, severity, details, duration_ms, created_at)
SELECT
    CASE WHEN n % 9 = 0 THEN NULL ELSE ((n - 1) % 18) + 1 END,
    CASE n % 8
        WHEN 0 THEN 'login'
        WHEN 1 THEN 'page_view'
        WHEN 2 THEN 'update'
        WHEN 3 THEN 'create'
        WHEN 4 THEN 'delete'
        WHEN 5 THEN 'export'
        WHEN 6 THEN 'refund'
        ELSE 'ship'
    END,
    CASE n % 5
        WHEN 0 THEN 'order'
        WHEN 1 THEN 'product'
        WHEN 2 THEN 'user'
        WHEN 3 THEN 'address'
        ELSE 'report'
    END,
    (n % 50) + 1,
    CASE n % 6
        WHEN 0 THEN 'info'
        WHEN 1 THEN 'info'
        WHEN 2 THEN 'warning'
        WHEN 3 THEN 'error'
        WHEN 4 THEN 'critical'
        ELSE 'warning'
    END,
    CASE WHEN n % 7 = 0 THEN NULL ELSE
        '{"page":"' ||
        CASE n % 4 WHEN 0 THEN '/' WHEN 1 THEN '/products' WHEN 2 THEN '/checkout' ELSE '/orders' END ||
        '","retries":' || (n % 3) ||
        ',"row":' || n ||
        ',"region":"' ||
        CASE n % 5 WHEN 0 THEN 'us-east' WHEN 1 THEN 'us-west' WHEN 2 THEN 'eu-central' WHEN 3 THEN 'ap-south' ELSE 'sa-east' END ||
        '"}'
    END,
    (n * 37) % 2500,
    datetime('now', printf('-%d minutes', n * 7))
FROM audit_seq
WHERE NOT EXISTS (SELECT 1 FROM audit_log);
)SQL";

}  // namespace marovent::demo::seed_sections
