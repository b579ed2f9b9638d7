// jet_sql
