import * as api from "../api";
import type { ConnectionInput, DbConfig, TestConnectionResult } from "../api/types";
import { errorText } from "../shell/errorText";
import { toastStore } from "../stores/toastStore";
import { readSshSecrets } from "../stores/catalog/secrets";
import { catalogStore } from "../stores/catalogStore";
import { validateConnectionInput } from "./validateConnectionInput";

const notify = (message: string, type: "success" | "error") =>
  toastStore.getState().notify(message, type);

function report(result: TestConnectionResult): void {
  if (result.ok) notify("Connection successful", "success");
  else notify(result.error || "Connection failed", "error");
}

/** Whether the form that started a test still wants its outcome; a form that is gone does not. */
export type StillShown = () => boolean;

async function sendTest(config: DbConfig, rejectedPrefix: string, shown: StillShown): Promise<void> {
  try {
    const result = await api.testConnection(config);
    if (shown()) report(result);
  } catch (reason) {
    if (shown()) notify(`${rejectedPrefix}${errorText(reason)}`, "error");
  }
}

/** The new form's test: the input is checked first, as for saving. */
export async function testNewConnection(input: ConnectionInput, shown: StillShown): Promise<void> {
  const invalid = validateConnectionInput(input);
  if (invalid) {
    notify(invalid, "error");
    return;
  }
  await sendTest({ ...input, password: input.password ?? null }, "Connection test failed: ", shown);
}

const storedOrNull = (read: Promise<string | null>) => read.catch(() => null);

/** The edit dialog's test: secrets left empty are the stored ones. */
export async function testSavedConnection(
  connectionId: string,
  input: ConnectionInput,
  shown: StillShown,
): Promise<void> {
  const password =
    input.password || (await storedOrNull(catalogStore.getState().getConnectionPassword(connectionId)));
  // Without the stored SSH secrets a tunnelled connection could never pass here.
  const stored = await readSshSecrets(connectionId, input.ssh_host);
  const sshPassword = input.ssh_password || stored.sshPassword;
  const sshPassphrase = input.ssh_passphrase || stored.sshPassphrase;
  await sendTest(
    { ...input, password, ssh_password: sshPassword, ssh_passphrase: sshPassphrase },
    "Test failed: ",
    shown,
  );
}
