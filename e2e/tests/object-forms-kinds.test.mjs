// The routine and role forms in the real window against the real PostgreSQL, opened from the
// objects view: an edited routine keeps everything of its definition but the body, a routine
// the form cannot write again refuses, and a role edit drops a membership and an attribute.
import assert from "node:assert/strict";
import { test } from "node:test";
import { By, Key } from "selenium-webdriver";
import { waitFor } from "../harness.mjs";
import { formSteps } from "../support/forms.mjs";
import { choose, clickSettled, openWorkspace, psql, withPgFixture } from "../support/workspace.mjs";

// Roles live beside the databases: named for this run, and dropped after it.
const group = `e2e_group_${process.pid}`;
const member = `e2e_member_${process.pid}`;

const fixture = withPgFixture({
  prefix: "e2e_kinds",
  connection: "Kinds PG",
  sql: `CREATE FUNCTION split_pair(x integer, OUT y integer, OUT z integer) LANGUAGE plpgsql STABLE STRICT AS $$
BEGIN
  y := x + 1;
  z := x * 2;
END;
$$;
     CREATE FUNCTION privileged() RETURNS integer LANGUAGE sql SECURITY DEFINER AS $$ SELECT 1 $$;
     CREATE ROLE ${group} NOLOGIN;
     CREATE ROLE ${member} LOGIN SUPERUSER IN ROLE ${group};`,
  cleanup: `DROP ROLE IF EXISTS ${member}; DROP ROLE IF EXISTS ${group};`,
});
const db = fixture.db;

const driver = () => fixture.app.driver;
const { find, form, waitForPreview, queued, closed, stage, commitAll } = formSteps(driver);

/** Opens the objects view on a type and chooses "Edit…" from the row named `name`. */
async function editFromObjects(typeKey, name) {
  await openWorkspace(driver(), "Kinds PG");
  await (await find(By.css('.viewer-rail button[aria-label="Objects"]'))).click();
  await choose(driver(), "Object type", typeKey);
  const row = By.xpath(`//li[contains(@class,"objects-row")][.//span[@class="objects-row__name"][starts-with(normalize-space(.),"${name}")]]`);
  const found = await find(row);
  await driver().actions().move({ origin: found }).perform();
  await found.findElement(By.css('button[aria-label="actions"]')).click();
  await clickSettled(driver(), By.xpath(`//*[@role="menuitem"][normalize-space(.)="Edit…"]`));
  await form();
}

const definition = (signature) => psql(db, `SELECT pg_get_functiondef('${signature}'::regprocedure);`);

test("An edited routine keeps its definition but for the body", async () => {
  const before = definition("split_pair(integer)");
  assert.match(before, /STABLE STRICT/);
  await editFromObjects("functions", "split_pair");
  const body = await find(By.css('.cm-content[aria-label="Body"]'));
  await waitFor(async () => (await body.getAttribute("textContent")).includes("z := x * 2;"), "the body read from the definition");
  await body.click();
  await body.sendKeys(Key.chord(Key.CONTROL, Key.HOME));
  await body.sendKeys("-- edited");
  await waitForPreview("-- edited");
  await stage();
  await closed();
  assert.equal((await queued(1)).length, 1);
  await commitAll(1);
  assert.equal(definition("split_pair(integer)"), before.replace("AS $function$\n", "AS $function$-- edited\n"));
});

test("A SECURITY DEFINER routine names what the form would lose and cannot be staged", async () => {
  await editFromObjects("functions", "privileged");
  const notice = await find(By.css(".object-form__notice"));
  assert.match(await notice.getText(), /SECURITY DEFINER/);
  const button = await find(By.xpath(`//header[contains(@class,"object-form__header")]//button[normalize-space(.)="Stage"]`));
  assert.equal(await button.getAttribute("disabled"), "true");
});

test("A role edit that unticks a membership and SUPERUSER drops both", async () => {
  await editFromObjects("roles", member);
  const check = (label) => find(By.xpath(`//label[contains(@class,"object-form__check")][normalize-space(.)="${label}"]/input`));
  const superuser = await check("SUPERUSER");
  const membership = await check(group);
  // Ticked as the server has them.
  await waitFor(async () => (await superuser.isSelected()) && (await membership.isSelected()), "the role's attributes and memberships");
  await superuser.click();
  await membership.click();
  const preview = await waitForPreview("NOSUPERUSER");
  assert.match(preview, new RegExp(`REVOKE "?${group}"? FROM "?${member}"?`));
  // The role form's own Stage, which leaves the tab open.
  await stage("Stage", `//*[contains(@class,"object-form__subheader")]`);
  // The attributes' ALTER ROLE and the membership's REVOKE.
  assert.deepEqual(await queued(2), [`Edit role ${member} (1/2)`, `Edit role ${member} (2/2)`]);
  assert.equal((await driver().findElements(By.css(".object-form"))).length, 1);
  await commitAll(2);
  assert.equal(psql(db, `SELECT rolsuper::text FROM pg_roles WHERE rolname = '${member}';`), "false\n");
  assert.equal(
    psql(db, `SELECT count(*) FROM pg_auth_members m JOIN pg_roles r ON r.oid = m.member WHERE r.rolname = '${member}';`),
    "0\n",
  );
});
