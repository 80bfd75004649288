import { useState } from "react";
import { ChoiceSelect } from "../widgets/ChoiceSelect";
import { type TabProps, numberOrNull, textOrNull } from "./fieldProps";
import { PasswordInput } from "./PasswordInput";
import { PathInput } from "./PathInput";
import { AlertIcon } from "../widgets/icons";
import { Tabs } from "../widgets/Tabs";

export const REQUIRE_WARNING =
  "Require mode is vulnerable to man-in-the-middle attacks because it does not verify the server certificate.";

function SshFields({ state, patch }: TabProps) {
  const method = state.ssh_auth_method ?? "password";
  return (
    <div className="cf-grid">
      <div className="cf-field cf-field--host">
        <label htmlFor="cf-ssh-host">SSH Host</label>
        <input
          id="cf-ssh-host"
          className="field field--input"
          placeholder="bastion.example.com"
          spellCheck={false}
          value={state.ssh_host ?? ""}
          onChange={(event) => patch({ ssh_host: textOrNull(event.target.value) })}
        />
      </div>
      <div className="cf-field cf-field--port">
        <label htmlFor="cf-ssh-port">SSH Port</label>
        <input
          id="cf-ssh-port"
          className="field field--input field--number"
          type="number"
          placeholder="22"
          value={state.ssh_port ?? ""}
          onChange={(event) => patch({ ssh_port: numberOrNull(event.target.value) })}
        />
      </div>
      <div className="cf-field">
        <label htmlFor="cf-ssh-user">SSH User</label>
        <input
          id="cf-ssh-user"
          className="field field--input"
          placeholder="ssh-user"
          spellCheck={false}
          value={state.ssh_user ?? ""}
          onChange={(event) => patch({ ssh_user: textOrNull(event.target.value) })}
        />
      </div>
      <div className="cf-field">
        <label htmlFor="cf-ssh-auth">Auth Method</label>
        <ChoiceSelect
          id="cf-ssh-auth"
          className="field field--input"
          value={method}
          onChoose={(chosen) => patch({ ssh_auth_method: chosen })}
        >
          <option value="password">Password</option>
          <option value="key">Private Key</option>
        </ChoiceSelect>
      </div>
      {method === "key" ? (
        <>
          <div className="cf-field cf-field--wide">
            <label htmlFor="cf-ssh-key">Private Key</label>
            <PathInput
              id="cf-ssh-key"
              placeholder="/path/to/key"
              browseLabel="Browse"
              value={state.ssh_private_key}
              onChange={(path) => patch({ ssh_private_key: path })}
            />
          </div>
          <div className="cf-field cf-field--wide">
            <label htmlFor="cf-ssh-passphrase">Passphrase</label>
            <PasswordInput
              id="cf-ssh-passphrase"
              value={state.ssh_passphrase}
              onChange={(ssh_passphrase) => patch({ ssh_passphrase })}
            />
          </div>
        </>
      ) : (
        <div className="cf-field cf-field--wide">
          <label htmlFor="cf-ssh-password">SSH Password</label>
          <PasswordInput
            id="cf-ssh-password"
            value={state.ssh_password}
            onChange={(ssh_password) => patch({ ssh_password })}
          />
        </div>
      )}
    </div>
  );
}

const CERTIFICATES = [
  ["ssl_ca_cert", "CA Certificate", "/path/to/ca-cert.pem"],
  ["ssl_client_cert", "Client Certificate", "/path/to/client-cert.pem"],
  ["ssl_client_key", "Client Key", "/path/to/client-key.pem"],
] as const;

function SslFields({ state, patch }: TabProps) {
  const mode = state.ssl_mode ?? "disable";
  return (
    <div className="cf-grid">
      <div className="cf-field cf-field--wide">
        <label htmlFor="cf-ssl-mode">SSL Mode</label>
        <ChoiceSelect
          id="cf-ssl-mode"
          className="field field--input"
          value={mode}
          onChoose={(chosen) => patch({ ssl_mode: chosen })}
        >
          <option value="disable">Disable</option>
          <option value="require">Require</option>
          <option value="verify-ca">Verify CA</option>
          <option value="verify-full">Verify Full</option>
        </ChoiceSelect>
      </div>
      {mode === "require" && (
        <p className="cf-warning cf-field--wide" role="note">
          <AlertIcon size="0.95rem" />
          {REQUIRE_WARNING}
        </p>
      )}
      {(mode === "verify-ca" || mode === "verify-full") &&
        CERTIFICATES.map(([key, label, placeholder]) => (
          <div key={key} className="cf-field cf-field--wide">
            <label htmlFor={`cf-${key}`}>{label}</label>
            <PathInput
              id={`cf-${key}`}
              placeholder={placeholder}
              browseLabel="Browse"
              value={state[key]}
              onChange={(path) => patch({ [key]: path })}
            />
          </div>
        ))}
    </div>
  );
}

export function SshSslTab(props: TabProps) {
  const [tab, setTab] = useState<"SSH" | "SSL">("SSH");
  return (
    <div className="cf-subtabs-panel">
      <Tabs tabs={["SSH", "SSL"]} active={tab} onSelect={setTab} small />
      {tab === "SSH" ? <SshFields {...props} /> : <SslFields {...props} />}
    </div>
  );
}
