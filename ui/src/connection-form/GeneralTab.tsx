import type { ReactNode } from "react";
import { type TabProps, numberOrNull, textOrNull } from "./fieldProps";
import { PasswordInput } from "./PasswordInput";
import { PathInput } from "./PathInput";
import { UriField } from "./UriField";

export interface GeneralTabProps extends TabProps {
  onConnectionString: (text: string) => void;
  /** A line under the URL field, such as a provider's SSL requirement. */
  urlNote?: ReactNode;
}

const KEYCHAIN_HELP =
  "Saves the DB password to the OS keychain (DB password only; SSH secrets always use the keychain). Uncheck to never persist the password — you'll re-enter it each session.";

export function GeneralTab({ state, patch, onConnectionString, urlNote }: GeneralTabProps) {
  return (
    <div className="cf-grid">
      {state.db_type === "sqlite" ? (
        <div className="cf-field cf-field--wide">
          <label htmlFor="cf-file">File Path</label>
          <PathInput
            id="cf-file"
            value={state.host}
            placeholder="/path/to/database.sqlite"
            browseLabel="Browse…"
            quietFailure
            onChange={(path) => patch({ host: path ?? "" })}
          />
        </div>
      ) : (
        <>
          <div className="cf-field cf-field--wide">
            <label htmlFor="cf-uri-general">Connection URI</label>
            <UriField id="cf-uri-general" value={state.connection_string} onChange={onConnectionString} />
            {urlNote}
          </div>
          <div className="cf-divider cf-field--wide">
            <span>OR</span>
          </div>
          <div className="cf-field cf-field--host">
            <label htmlFor="cf-host">Host</label>
            <input
              id="cf-host"
              className="field field--input"
              placeholder="localhost or db.example.com"
              spellCheck={false}
              value={state.host}
              onChange={(event) => patch({ host: event.target.value })}
            />
          </div>
          <div className="cf-field cf-field--port">
            <label htmlFor="cf-port">Port</label>
            <input
              id="cf-port"
              className="field field--input field--number"
              type="number"
              placeholder="5432"
              value={state.port ?? ""}
              onChange={(event) => patch({ port: numberOrNull(event.target.value) })}
            />
          </div>
          <div className="cf-field cf-field--wide">
            <label htmlFor="cf-auth">Authentication</label>
            <select id="cf-auth" className="field field--input" disabled value="password">
              <option value="password">User &amp; Password</option>
            </select>
          </div>
          <div className="cf-field">
            <label htmlFor="cf-user">User</label>
            <input
              id="cf-user"
              className="field field--input"
              placeholder="User name"
              spellCheck={false}
              value={state.username ?? ""}
              onChange={(event) => patch({ username: textOrNull(event.target.value) })}
            />
          </div>
          <div className="cf-field">
            <label htmlFor="cf-password">Password</label>
            <PasswordInput
              id="cf-password"
              toggle
              placeholder="••••••••"
              value={state.password}
              onChange={(password) => patch({ password })}
            />
          </div>
          <div className="cf-field cf-field--wide">
            <label htmlFor="cf-database">Database (optional)</label>
            <input
              id="cf-database"
              className="field field--input"
              placeholder="The server's default when empty"
              spellCheck={false}
              value={state.database ?? ""}
              onChange={(event) => patch({ database: textOrNull(event.target.value) })}
            />
          </div>
        </>
      )}
      <label className="cf-check cf-field--wide">
        <input
          type="checkbox"
          checked={state.use_keychain}
          onChange={(event) => patch({ use_keychain: event.target.checked })}
        />
        <span>
          <span className="cf-check__label">Enable keychain</span>
          <span className="cf-help">{KEYCHAIN_HELP}</span>
        </span>
      </label>
    </div>
  );
}
