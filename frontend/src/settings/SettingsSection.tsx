import type { ReactNode } from 'react';

export interface SettingsSectionProps {
  label?: string;
  children: ReactNode;
}

export function SettingsSection({ label, children }: SettingsSectionProps) {
  return (
    <section className="settings-section" aria-label={label}>
      {label && <h3 className="settings-section__label">{label}</h3>}
      {children}
    </section>
  );
}
