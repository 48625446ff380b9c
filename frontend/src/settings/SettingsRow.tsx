import type { ReactNode } from 'react';

export interface SettingsRowProps {
  label: string;
  detail?: ReactNode;
  children?: ReactNode;
}

/** A label with its detail line at the left and the row's controls at the right. */
export function SettingsRow({ label, detail, children }: SettingsRowProps) {
  return (
    <div className="settings-row" data-row={label}>
      <div className="settings-row__text">
        <div className="settings-row__label">{label}</div>
        {detail !== undefined && detail !== null && detail !== '' && <div className="settings-row__detail">{detail}</div>}
      </div>
      {children !== undefined && <div className="settings-row__controls">{children}</div>}
    </div>
  );
}
